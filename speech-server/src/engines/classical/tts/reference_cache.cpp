/*
 * Keeps recently used reference voices in a list ordered by last use, with a hash multimap whose
 * values point into that list. Lookups and stores hash the reference's bytes, let locate compare
 * the full key, and move a hit to the front. The list, the map and the running total of key bytes
 * must change together under one mutex: the public methods take it, while locate and
 * evict_beyond_limits expect it to be held already.
 */
#include "engines/classical/tts/reference_cache.hpp"

#include <algorithm>
#include <string_view>

namespace corvina::speech {
namespace {

std::size_t hash_of(std::span<const std::uint8_t> bytes) {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

// The hash only narrows the search; the bytes themselves decide, so a collision can never hand one
// reference's voice to another.
ReferenceCache::Entries::iterator ReferenceCache::locate(std::span<const std::uint8_t> reference, const Analysis& analysis,
                                                         std::size_t hash) {
    const auto [first, last] = m_by_hash.equal_range(hash);
    for (auto candidate = first; candidate != last; ++candidate) {
        const Entry& entry = *candidate->second;
        if (entry.analysis == analysis && std::ranges::equal(entry.reference, reference)) return candidate->second;
    }
    return m_entries.end();
}

std::optional<ReferenceVoice> ReferenceCache::find(std::span<const std::uint8_t> reference, const Analysis& analysis) {
    std::lock_guard lock(m_mutex);
    const auto entry = locate(reference, analysis, hash_of(reference));
    if (entry == m_entries.end()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterators held in m_by_hash stay valid.
    m_entries.splice(m_entries.begin(), m_entries, entry);
    return entry->voice;
}

void ReferenceCache::store(std::span<const std::uint8_t> reference, const Analysis& analysis, ReferenceVoice voice) {
    const std::size_t key_bytes = reference.size() + analysis.words.size();
    // A key larger than the whole budget would push out every other entry and then itself, so it
    // is refused before anything changes.
    if (key_bytes > m_limits.key_bytes || m_limits.entries == 0) return;
    std::lock_guard lock(m_mutex);
    const std::size_t hash = hash_of(reference);
    if (const auto existing = locate(reference, analysis, hash); existing != m_entries.end()) {
        // The key is equal to the one already held, so m_key_bytes stays as it is.
        existing->voice = std::move(voice);
        m_entries.splice(m_entries.begin(), m_entries, existing);
        return;
    }
    m_entries.push_front({{reference.begin(), reference.end()}, analysis, hash, std::move(voice)});
    m_by_hash.emplace(hash, m_entries.begin());
    m_key_bytes += key_bytes;
    evict_beyond_limits();
}

void ReferenceCache::evict_beyond_limits() {
    while (m_entries.size() > m_limits.entries || m_key_bytes > m_limits.key_bytes) {
        const auto oldest = std::prev(m_entries.end());
        const auto [first, last] = m_by_hash.equal_range(oldest->hash);
        // Several entries can share a hash, so the map item is picked by its iterator. It must go
        // before the list node does, while that iterator is still valid.
        m_by_hash.erase(std::find_if(first, last, [&](const auto& item) { return item.second == oldest; }));
        m_key_bytes -= oldest->reference.size() + oldest->analysis.words.size();
        m_entries.erase(oldest);
    }
}

std::size_t ReferenceCache::size() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace corvina::speech
