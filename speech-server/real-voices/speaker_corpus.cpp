#include "speaker_corpus.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

namespace corvina::speech::real_voices {
namespace {

const std::filesystem::path ktuberling = "/usr/share/ktuberling/sounds";
const std::filesystem::path klettres = "/usr/share/klettres";
const std::filesystem::path codec2 = "/usr/share/codec2/wav";
const std::filesystem::path pocketsphinx = "/usr/share/pocketsphinx/test/data";
const std::filesystem::path alsa_sounds = "/usr/share/sounds/alsa";

constexpr double reference_seconds = 6.0, other_seconds = 3.0;
constexpr int other_recordings = 3;

// Languages with many words (judged), and with a dozen (background only). The split of the judged ones
// into tuning and held-out people is fixed here, before any figure was seen.
const std::vector<std::string> ktuberling_tuning{"ca", "da", "lt", "ru", "uk", "nn"};
const std::vector<std::string> ktuberling_held_out{"de", "el", "en", "fr", "gl", "sl", "wa"};
const std::vector<std::string> ktuberling_background{"es", "fi", "it", "nds", "nl", "pt", "ro", "sv", "sr"};
// klettres's languages that ktuberling has no judged person for (en_GB beside ktuberling's en may still be one
// person twice), so that none of them is likely to be a tuning person again.
const std::vector<std::string> klettres_fresh{"ar", "cs", "en_GB", "he", "hu", "ml", "nb", "pt_BR", "tn"};

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Frames within this range of a recording's loudest are speech (as the speaker judge counts them); the
// quiet before and after is cut, keeping a margin, so that a reference of six seconds holds six seconds of
// speech even where a package pads each spoken letter with a second of silence.
constexpr double speech_range_db = 30.0, frame_seconds = 0.02, margin_seconds = 0.1;
constexpr int decode_rate = 16000;

// The stretch of a recording from its first speech frame to its last, with margins; none when it holds no
// samples or FFmpeg cannot read it.
std::optional<Clip> speech_span(const std::filesystem::path& file) {
    const std::string command = "ffmpeg -v error -i " + quoted(file) + " -ac 1 -ar " + std::to_string(decode_rate) + " -f s16le -";
    std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    if (!output) return std::nullopt;
    constexpr auto frame_length = std::size_t(frame_seconds * decode_rate);
    std::vector<double> levels;
    std::vector<std::int16_t> frame(frame_length);
    while (std::fread(frame.data(), sizeof frame[0], frame_length, output.get()) == frame_length) {
        double energy = 0.0;
        for (const auto sample : frame) energy += double(sample) * sample;
        levels.push_back(10.0 * std::log10(energy / double(frame_length) + 1.0));
    }
    if (levels.empty()) return std::nullopt;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    auto is_speech = [&](double level) { return level >= loudest - speech_range_db; };
    const auto first = std::size_t(std::find_if(levels.begin(), levels.end(), is_speech) - levels.begin());
    const auto last = levels.size() - std::size_t(std::find_if(levels.rbegin(), levels.rend(), is_speech) - levels.rbegin());
    const double start = std::max(0.0, double(first) * frame_seconds - margin_seconds);
    const double end = std::min(double(levels.size()) * frame_seconds, double(last) * frame_seconds + margin_seconds);
    return Clip{file, start, end - start};
}

// The recordings in a folder, in name order (languages are recorded as Ogg Vorbis or Opus).
std::vector<std::filesystem::path> files_in(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::is_directory(dir)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (const auto extension = entry.path().extension(); extension == ".ogg" || extension == ".opus" || extension == ".wav")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// The files' speech in order: the first ones up to the reference's length, then the others' in turn.
bool split_files(const std::vector<std::filesystem::path>& files, Person& person) {
    std::vector<Clip>* filling = &person.reference;
    double filled = 0.0, wanted = reference_seconds;
    for (const auto& file : files) {
        const auto speech = speech_span(file);
        if (!speech) continue;
        filling->push_back(*speech);
        filled += speech->seconds;
        if (filled < wanted) continue;
        if (int(person.others.size()) == other_recordings) break;
        person.others.emplace_back();
        filling = &person.others.back();
        filled = 0.0;
        wanted = other_seconds;
    }
    if (!person.others.empty() && person.others.back().empty()) person.others.pop_back();
    return int(person.others.size()) == other_recordings && filled >= wanted;
}

// Stretches of one long recording.
Person from_long_recording(std::string name, Role role, const std::filesystem::path& file) {
    Person person{std::move(name), role, {{file, 0.0, reference_seconds}}, {}};
    for (int i = 0; i < other_recordings; ++i)
        person.others.push_back({{file, reference_seconds + i * other_seconds, other_seconds}});
    return person;
}

} // namespace

std::vector<Person> installed_people() {
    std::vector<Person> people;
    auto add_languages = [&](const std::vector<std::string>& languages, Role role) {
        for (const auto& language : languages) {
            Person person{"ktuberling " + language, role, {}, {}};
            const auto files = files_in(ktuberling / language);
            if (role == Role::Background) {
                for (const auto& file : files) person.reference.push_back({file});
                if (!files.empty()) people.push_back(std::move(person));
            } else if (split_files(files, person)) {
                people.push_back(std::move(person));
            }
        }
    };
    add_languages(ktuberling_tuning, Role::Tuning);
    add_languages(ktuberling_held_out, Role::HeldOut);
    add_languages(ktuberling_background, Role::Background);
    for (const auto& language : klettres_fresh) {
        Person person{"klettres " + language, Role::FreshHeldOut, {}, {}};
        auto files = files_in(klettres / language / "alpha");
        const auto syllables = files_in(klettres / language / "syllab");
        files.insert(files.end(), syllables.begin(), syllables.end());
        if (split_files(files, person)) people.push_back(std::move(person));
    }

    if (Person alsa{"alsa-utils channel names", Role::Tuning, {}, {}}; split_files(files_in(alsa_sounds), alsa))
        people.push_back(std::move(alsa));
    if (Person reader{"pocketsphinx librivox reader", Role::HeldOut, {}, {}};
        split_files(files_in(pocketsphinx / "librivox"), reader))
        people.push_back(std::move(reader));
    // The folder's david4.wav and vk2tpm_004.wav are digital-voice modem signals (steady tones over
    // 0.3–3 kHz), not speech: the server rightly finds no voice in them, so they judge nothing here.
    if (std::filesystem::exists(codec2)) {
        people.push_back(from_long_recording("codec2 vk5qi", Role::Tuning, codec2 / "vk5qi.wav"));
        people.push_back(from_long_recording("codec2 ve9qrp", Role::HeldOut, codec2 / "ve9qrp.wav"));
        for (const char* file : {"hts1a.wav", "hts2a.wav", "mmt1.wav", "morig.wav", "forig.wav", "big_dog.wav", "cross.wav"})
            people.push_back({std::string("codec2 ") + file, Role::Background, {{codec2 / file}}, {}});
    }
    if (const auto cards = files_in(pocketsphinx / "cards"); !cards.empty()) {
        Person card_reader{"pocketsphinx cards", Role::Background, {}, {}};
        for (const auto& file : cards) card_reader.reference.push_back({file});
        people.push_back(std::move(card_reader));
    }
    return people;
}

void join_clips(const std::vector<Clip>& clips, const std::filesystem::path& file) {
    // Each clip to a mono WAV of its own first, so that trims apply per clip and one person's recordings at
    // several rates can be joined; then all are joined.
    std::vector<std::filesystem::path> parts;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const auto part = file.parent_path() / (file.stem().string() + "-part" + std::to_string(i) + ".wav");
        std::string command = "ffmpeg -v error -y -ss " + std::to_string(clips[i].start);
        if (clips[i].seconds > 0.0) command += " -t " + std::to_string(clips[i].seconds);
        command += " -i " + quoted(clips[i].file) + " -ac 1 -ar 16000 -c:a pcm_s16le " + quoted(part);
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
        parts.push_back(part);
    }
    std::string command = "sox";
    for (const auto& part : parts) command += " " + quoted(part);
    command += " " + quoted(file);
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    for (const auto& part : parts) std::filesystem::remove(part);
}

} // namespace corvina::speech::real_voices
