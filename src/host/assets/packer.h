// The build step's side of the asset table: Brotli packing, sharing of identical contents and
// the perfect-hash layout. tools/pack-assets writes the result as C++; the tests build tables
// in memory with the same functions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "assets/asset_table.h"

namespace quorvel {

constexpr int kBrotliQuality = 9;
constexpr int kBrotliWindowBits = 22;

std::vector<uint8_t> brotli_pack(const std::vector<uint8_t>& bytes);

struct SourceFile {
    std::string path;  // "/name" or "/folder/name"
    std::vector<uint8_t> bytes;
};

struct PackedTable {
    struct Entry {
        std::string path;
        size_t blob;  // index into blobs; identical contents share one blob
        size_t unpacked_size;
    };
    uint64_t key = 0;
    std::vector<phf::Displacement> disps;
    std::vector<Entry> entries;  // in slot order
    std::vector<std::vector<uint8_t>> blobs;
};

PackedTable pack_table(const std::vector<SourceFile>& files);

// Makes an AssetTable that owns a copy of `packed` (for tests and tools).
AssetTable table_from_packed(const PackedTable& packed);

// Reads every file under `folder` (recursively) as SourceFiles, paths sorted.
std::vector<SourceFile> read_folder(const std::string& folder);

}  // namespace quorvel
