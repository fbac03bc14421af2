#include "assets/asset_table.h"

#include <brotli/decode.h>

namespace quorvel {

const AssetEntryView* PhfMapView::find(std::string_view path) const {
    auto slot = phf::index(path, key, disps, ndisps, uint32_t(nentries));
    if (!slot) return nullptr;
    const AssetEntryView& e = entries[*slot];
    return e.path == path ? &e : nullptr;
}

std::optional<std::vector<uint8_t>> brotli_decode(const uint8_t* data, size_t size, size_t size_hint) {
    BrotliDecoderState* st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!st) return std::nullopt;
    std::vector<uint8_t> out;
    // One byte beyond the hint lets the decoder finish without growing the buffer.
    out.resize(size_hint ? size_hint + 1 : size * 4 + 64);
    size_t avail_in = size;
    const uint8_t* next_in = data;
    size_t total = 0;
    BrotliDecoderResult r;
    for (;;) {
        size_t avail_out = out.size() - total;
        uint8_t* next_out = out.data() + total;
        r = BrotliDecoderDecompressStream(st, &avail_in, &next_in, &avail_out, &next_out, nullptr);
        total = size_t(next_out - out.data());
        if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
            out.resize(out.size() * 2);
            continue;
        }
        break;
    }
    BrotliDecoderDestroyInstance(st);
    if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
    out.resize(total);
    return out;
}

std::optional<std::vector<uint8_t>> AssetTable::get(std::string_view key) const {
    const AssetEntryView* e = paths_.find(key);
    if (!e) return std::nullopt;
    return brotli_decode(e->packed, e->packed_size, e->unpacked_size);
}

std::vector<std::pair<std::string_view, std::string_view>> AssetTable::iter() const {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    out.reserve(paths_.nentries);
    for (size_t i = 0; i < paths_.nentries; ++i) {
        const auto& e = paths_.entries[i];
        out.emplace_back(e.path, std::string_view(reinterpret_cast<const char*>(e.packed), e.packed_size));
    }
    return out;
}

}  // namespace quorvel
