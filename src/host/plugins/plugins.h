// The dialog, file-system and opener modules: their operations' handlers are named by the
// operation table (framework/operations.cpp); what else of them the host uses is here.
#pragma once
#include <cstddef>
#include <string>

#include "framework/operations.h"

namespace quorvel {

// The longest address the opener hands on: the system starts the browser with the address as
// one command-line argument, which Linux caps at 128 KiB with its terminating zero.
constexpr size_t kMaxOpenerAddress = 128 * 1024 - 1;

// Whether the opener may open `url`: at most kMaxOpenerAddress bytes, matching the pattern in
// full.
bool opener_allows(const std::string& pattern, const std::string& url);

}  // namespace quorvel
