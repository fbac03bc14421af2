// The dialog, file-system and opener modules: their operations' handlers are named by the
// operation table (framework/operations.cpp); what else of them the host uses is here.
#pragma once
#include <cstddef>
#include <string>

#include "assets/serve.h"
#include "framework/held_reads.h"
#include "framework/operations.h"

namespace quorvel {

// The longest address the opener hands on: the system starts the browser with the address as
// one command-line argument, which Linux caps at 128 KiB with its terminating zero.
constexpr size_t kMaxOpenerAddress = 128 * 1024 - 1;

// Whether the opener may open `url`: at most kMaxOpenerAddress bytes, matching the pattern in
// full.
bool opener_allows(const std::string& pattern, const std::string& url);

// The answer to the page's fetch of a held file (framework/held_reads.h) at `url`, of the host's
// origin: the file's bytes, read now within the bound of every read, or 404 for a ticket unknown,
// used or run out; nothing when `url` asks for no held file. `now` is of monotonic_ms.
std::optional<HttpResponse> held_read_response(HeldReads& held, std::string_view url, int64_t now);

}  // namespace quorvel
