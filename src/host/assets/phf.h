// Hash-and-displace perfect hashing over path strings. The build step picks a table key and one
// displacement pair per bucket so that every stored path lands in a slot of its own; a lookup
// then costs one hash of the searched path and one comparison.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel::phf {

struct Hashes {
    uint32_t g, f1, f2;
};

struct Displacement {
    uint32_t d1, d2;
};

inline uint64_t mix64(uint64_t x) {
    x ^= x >> 30; x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27; x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

inline Hashes hash(std::string_view text, uint64_t key) {
    uint64_t h = 0xcbf29ce484222325ull ^ key;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    uint64_t a = mix64(h);
    uint64_t b = mix64(h ^ 0x9e3779b97f4a7c15ull);
    return {uint32_t(a >> 32), uint32_t(a), uint32_t(b)};
}

inline uint32_t slot(const Hashes& h, Displacement d, uint32_t len) {
    return (d.d2 + h.f1 * d.d1 + h.f2) % len;
}

// The slot of `text` in a table of `len` entries; nothing for a table without pairs.
inline std::optional<uint32_t> index(std::string_view text, uint64_t key, const Displacement* disps,
                                     size_t ndisps, uint32_t len) {
    if (ndisps == 0 || len == 0) return std::nullopt;
    Hashes h = hash(text, key);
    return slot(h, disps[h.g % ndisps], len);
}

struct Layout {
    uint64_t key = 0;
    std::vector<Displacement> disps;
    std::vector<size_t> order;  // order[slot] = index of the input key stored in that slot
};

// Builds a layout for distinct keys. Throws std::runtime_error when no layout is found
// (only for duplicate keys in practice).
Layout generate(const std::vector<std::string_view>& keys, uint64_t seed = 0x51a7e5ull);

}  // namespace quorvel::phf
