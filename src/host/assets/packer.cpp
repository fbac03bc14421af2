#include "assets/packer.h"

#include <brotli/encode.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

namespace quorvel {

std::vector<uint8_t> brotli_pack(const std::vector<uint8_t>& bytes) {
    size_t cap = BrotliEncoderMaxCompressedSize(bytes.size());
    if (cap == 0) cap = bytes.size() + 1024;
    std::vector<uint8_t> out(cap);
    size_t size = out.size();
    if (!BrotliEncoderCompress(kBrotliQuality, kBrotliWindowBits, BROTLI_MODE_GENERIC, bytes.size(),
                               bytes.data(), &size, out.data()))
        throw std::runtime_error("brotli encoder failed");
    out.resize(size);
    return out;
}

PackedTable pack_table(const std::vector<SourceFile>& files) {
    PackedTable t;
    std::map<std::vector<uint8_t>, size_t> by_content;
    std::vector<std::string_view> keys;
    std::vector<size_t> blob_of;
    for (const auto& f : files) {
        auto it = by_content.find(f.bytes);
        size_t blob;
        if (it == by_content.end()) {
            blob = t.blobs.size();
            t.blobs.push_back(brotli_pack(f.bytes));
            by_content.emplace(f.bytes, blob);
        } else {
            blob = it->second;
        }
        blob_of.push_back(blob);
        keys.push_back(f.path);
    }
    phf::Layout layout = phf::generate(keys);
    t.key = layout.key;
    t.disps = layout.disps;
    for (size_t s = 0; s < layout.order.size(); ++s) {
        size_t i = layout.order[s];
        t.entries.push_back({files[i].path, blob_of[i], files[i].bytes.size()});
    }
    return t;
}

namespace {
struct OwnedTable {
    PackedTable packed;
    std::vector<AssetEntryView> views;
};
}  // namespace

AssetTable table_from_packed(const PackedTable& packed) {
    auto owned = std::make_shared<OwnedTable>();
    owned->packed = packed;
    for (const auto& e : owned->packed.entries) {
        const auto& blob = owned->packed.blobs[e.blob];
        owned->views.push_back({e.path, blob.data(), blob.size(), e.unpacked_size});
    }
    PhfMapView view{owned->packed.key, owned->packed.disps.data(), owned->packed.disps.size(),
                    owned->views.data(), owned->views.size()};
    return AssetTable(view, owned);
}

std::vector<SourceFile> read_folder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<SourceFile> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::string rel = fs::relative(e.path(), folder).generic_string();
        std::ifstream in(e.path(), std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + e.path().string());
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back({"/" + rel, std::move(bytes)});
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

}  // namespace quorvel
