#include "assets/phf.h"

#include <algorithm>
#include <stdexcept>

namespace quorvel::phf {

namespace {

bool try_key(const std::vector<std::string_view>& keys, uint64_t key, Layout& out) {
    const uint32_t len = uint32_t(keys.size());
    const size_t nbuckets = (keys.size() + 4) / 5;
    std::vector<Hashes> hashes;
    hashes.reserve(keys.size());
    for (auto k : keys) hashes.push_back(hash(k, key));

    std::vector<std::vector<size_t>> buckets(nbuckets);
    for (size_t i = 0; i < keys.size(); ++i) buckets[hashes[i].g % nbuckets].push_back(i);
    std::vector<size_t> bucket_order(nbuckets);
    for (size_t b = 0; b < nbuckets; ++b) bucket_order[b] = b;
    std::stable_sort(bucket_order.begin(), bucket_order.end(),
                     [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

    std::vector<Displacement> disps(nbuckets, Displacement{0, 0});
    std::vector<long> taken(len, -1);
    std::vector<uint32_t> trial(len, 0);  // generation marks for the bucket being placed
    uint32_t generation = 0;
    for (size_t b : bucket_order) {
        const auto& members = buckets[b];
        if (members.empty()) continue;
        bool placed = false;
        for (uint32_t d1 = 0; d1 < len && !placed; ++d1) {
            for (uint32_t d2 = 0; d2 < len && !placed; ++d2) {
                ++generation;
                bool ok = true;
                for (size_t m : members) {
                    uint32_t s = slot(hashes[m], Displacement{d1, d2}, len);
                    if (taken[s] >= 0 || trial[s] == generation) { ok = false; break; }
                    trial[s] = generation;
                }
                if (!ok) continue;
                for (size_t m : members) taken[slot(hashes[m], Displacement{d1, d2}, len)] = long(m);
                disps[b] = Displacement{d1, d2};
                placed = true;
            }
        }
        if (!placed) return false;
    }
    out.key = key;
    out.disps = std::move(disps);
    out.order.assign(len, 0);
    for (uint32_t s = 0; s < len; ++s) out.order[s] = size_t(taken[s]);
    return true;
}

}  // namespace

Layout generate(const std::vector<std::string_view>& keys, uint64_t seed) {
    Layout out;
    if (keys.empty()) return out;
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (try_key(keys, mix64(seed + uint64_t(attempt)), out)) return out;
    }
    throw std::runtime_error("no perfect-hash layout for these paths (duplicate path?)");
}

}  // namespace quorvel::phf
