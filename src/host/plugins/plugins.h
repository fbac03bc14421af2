// The three plugins the program registers: dialog, file system and opener.
#pragma once
#include <memory>
#include <string>

#include "framework/plugin.h"

namespace quorvel {

std::unique_ptr<Plugin> make_dialog_plugin();
std::unique_ptr<Plugin> make_fs_plugin();
std::unique_ptr<Plugin> make_opener_plugin();

// Whether the opener may open `url`: it must match the pattern in full.
bool opener_allows(const std::string& pattern, const std::string& url);

// Writes `bytes` to `path` so that the file holds either its old contents or exactly the new
// bytes: a temporary file beside it, flushed to disk, then renamed over it.
bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace quorvel
