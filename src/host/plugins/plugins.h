// The three plugins the program registers: dialog, file system and opener.
#pragma once
#include <memory>
#include <string>

#include "framework/plugin.h"

namespace quorvel {

std::unique_ptr<Plugin> make_dialog_plugin();
std::unique_ptr<Plugin> make_fs_plugin();
std::unique_ptr<Plugin> make_opener_plugin();

// The longest address the opener hands on: the system starts the browser with the address as
// one command-line argument, which Linux caps at 128 KiB with its terminating zero.
constexpr size_t kMaxOpenerAddress = 128 * 1024 - 1;

// Whether the opener may open `url`: at most kMaxOpenerAddress bytes, matching the pattern in
// full.
bool opener_allows(const std::string& pattern, const std::string& url);

}  // namespace quorvel
