// Figures for the core's hot paths: the base64 encoders against memcpy of the same size, the whole
// read_file_as_base64 command on a large file, and one page request.
//
//   corvina-core-bench [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "corvina/base64.hpp"
#include "core/page_request.hpp"
#include "core/read_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int64_t mebibyte = 1 << 20;

std::vector<std::uint8_t> random_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 generator(42);
    for (std::size_t index = 0; index + 8 <= size; index += 8) {
        const auto word = generator();
        std::memcpy(&bytes[index], &word, 8);
    }
    return bytes;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each iteration encodes once and copies the same input once with memcpy, timed apart (A B A B), so both
// see the same machine; the reported time is the encoder's. Counter x_memcpy: encoder speed / memcpy speed.
void encode_against_memcpy(benchmark::State& state, corvina::Base64Encoder encode) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto input = random_bytes(size);
    std::vector<char> encoded(corvina::base64_encoded_size(size), 1);
    std::vector<std::uint8_t> copy(size, 1);
    double encode_seconds = 0;
    double memcpy_seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        encode(input.data(), size, encoded.data());
        benchmark::DoNotOptimize(encoded.data());
        benchmark::ClobberMemory();
        const double encode_time = seconds_since(start);
        state.SetIterationTime(encode_time);
        encode_seconds += encode_time;

        start = Clock::now();
        std::memcpy(copy.data(), input.data(), size);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        memcpy_seconds += seconds_since(start);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    state.counters["memcpy_GB/s"] = static_cast<double>(state.iterations()) * static_cast<double>(size) / memcpy_seconds / 1e9;
    state.counters["x_memcpy"] = memcpy_seconds / encode_seconds;
}

void BM_Base64Portable(benchmark::State& state) { encode_against_memcpy(state, corvina::base64_encode_portable); }

void BM_Base64Avx2(benchmark::State& state) {
    if (!corvina::cpu_has_avx2()) {
        state.SkipWithError("this CPU has no AVX2");
        return;
    }
    encode_against_memcpy(state, corvina::base64_encode_avx2);
}

void BM_Memcpy(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto input = random_bytes(size);
    std::vector<std::uint8_t> copy(size, 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), input.data(), size);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// base64_encode as the command uses it: a fresh string each time, so its page faults count too.
void BM_Base64EncodeToNewString(benchmark::State& state) {
    const auto input = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto text = corvina::base64_encode(input);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The whole command on a 64 MiB file: open, read, encode (the file is in the page cache after the first run).
void BM_ReadFileAsBase64(benchmark::State& state) {
    const auto path = (std::filesystem::temp_directory_path() / ("corvina-bench-" + std::to_string(::getpid()))).string();
    {
        const auto bytes = random_bytes(static_cast<std::size_t>(state.range(0)));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    for (auto _ : state) {
        auto text = corvina::read_file_as_base64(path);
        if (!text) state.SkipWithError(text.error().c_str());
        benchmark::DoNotOptimize(text);
    }
    std::filesystem::remove(path);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One page request for the index page: resolve the path, decompress the stored page, decide its type.
void BM_PageRequestIndex(benchmark::State& state) {
    const corvina::PageStore pages(corvina::embedded_pages());
    const corvina::NoMediaTypes media_types;  // the index page is HTML by its own opening
    for (auto _ : state) {
        auto response = corvina::answer_page_request(pages, "corvina://localhost/index.html", media_types);
        benchmark::DoNotOptimize(response.body.data());
    }
}

} // namespace

BENCHMARK(BM_Base64Portable)->Arg(mebibyte)->Arg(64 * mebibyte)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64Avx2)->Arg(mebibyte)->Arg(64 * mebibyte)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Arg(mebibyte)->Arg(64 * mebibyte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Base64EncodeToNewString)->Arg(mebibyte)->Arg(64 * mebibyte)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFileAsBase64)->Arg(64 * mebibyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRequestIndex)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
