// The third-party libraries the page loads that the program does not carry inside itself: each
// is installed as a file of its own (so that a user can replace it, as its licence allows) and
// served from there under the same path. The asset packer leaves them out; the build copies them
// beside the built program and the package installs them (the top CMakeLists.txt reads this list
// as QUORVEL_LIBRARY_FILES: keep it on one line).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "assets/asset_table.h"

namespace quorvel {

inline constexpr std::string_view kLibraryFiles[] = {"/heic-to.js", "/xlsx.js"};

bool is_library_file(std::string_view key);

// Serves the library files from `folder` and everything else from `inner`. A library file that
// is missing or unreadable there is missing: the table holds no copy of it.
class LibraryFiles final : public AssetSource {
public:
    LibraryFiles(std::unique_ptr<AssetSource> inner, std::string folder)
        : inner_(std::move(inner)), folder_(std::move(folder)) {}

    void setup() override { inner_->setup(); }
    std::optional<std::vector<uint8_t>> get(std::string_view key) const override;
    std::vector<std::pair<std::string_view, std::string_view>> iter() const override { return inner_->iter(); }
    std::vector<CspHash> csp_hashes(std::string_view html_key) const override { return inner_->csp_hashes(html_key); }

private:
    std::unique_ptr<AssetSource> inner_;
    std::string folder_;
};

}  // namespace quorvel
