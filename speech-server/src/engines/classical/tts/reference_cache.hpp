#pragma once
// The voices matched to recent references, keyed by the reference file's bytes and how it was analysed,
// so that generating again with the same reference skips decoding, noise suppression and analysis.
// Bounded both in entries and in the bytes of the keys it keeps; the least recently used go first.
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engines/classical/tts/synthesizer.hpp"

namespace corvina::speech {

class ReferenceCache {
public:
    struct Limits {
        std::size_t entries = 32;
        std::size_t key_bytes = 64u << 20;
    };

    ReferenceCache() : ReferenceCache(Limits{}) {}
    explicit ReferenceCache(Limits limits) : m_limits(limits) {}

    // Part of the key: the same file analysed with and without noise suppression, or with other words
    // said to be its own, gives another voice.
    struct Analysis {
        bool denoised = false;
        std::string words;
        bool operator==(const Analysis&) const = default;
    };

    std::optional<ReferenceVoice> find(std::span<const std::uint8_t> reference, const Analysis& analysis);
    void store(std::span<const std::uint8_t> reference, const Analysis& analysis, ReferenceVoice voice);

    std::size_t size() const;

private:
    struct Entry {
        std::vector<std::uint8_t> reference;
        Analysis analysis;
        std::size_t hash;
        ReferenceVoice voice;
    };
    using Entries = std::list<Entry>; // most recently used first

    Entries::iterator locate(std::span<const std::uint8_t> reference, const Analysis& analysis, std::size_t hash);
    void evict_beyond_limits();

    Limits m_limits;
    mutable std::mutex m_mutex;
    Entries m_entries;
    std::unordered_multimap<std::size_t, Entries::iterator> m_by_hash;
    std::size_t m_key_bytes = 0;
};

} // namespace corvina::speech
