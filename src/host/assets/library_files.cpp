#include "assets/library_files.h"

#include <fstream>
#include <iterator>

namespace quorvel {

bool is_library_file(std::string_view key) {
    for (std::string_view name : kLibraryFiles)
        if (key == name) return true;
    return false;
}

std::optional<std::vector<uint8_t>> LibraryFiles::get(std::string_view key) const {
    if (!is_library_file(key)) return inner_->get(key);
    if (folder_.empty()) return std::nullopt;
    // The key is one of the fixed names above, never a path from the request.
    std::ifstream in(folder_ + std::string(key), std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace quorvel
