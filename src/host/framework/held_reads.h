// Files the page reads whole, handed over outside the command channel. A call's answer crosses
// the web view as one script value, which the engine keeps in the program's memory until its
// collector runs (the text of a 60 MB file, as base64 and then as the engine's string, held some
// 160 MB long after the page had refused the file). A file larger than kInlineReadBytes is held
// instead: the call answers with a ticket, and the page fetches the file's bytes from the host's
// own scheme (kHeldPath followed by the ticket), read from the file as the fetch asks and gone
// once sent. A ticket is random, serves once, lasts kHeldReadMs, and at most kMaxHeldReads are
// held at a time (the oldest gives way). Plain C++, no toolkit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

inline constexpr uint64_t kInlineReadBytes = 1024 * 1024;
inline constexpr const char* kHeldPath = "/.held/";
inline constexpr int64_t kHeldReadMs = 60 * 1000;
inline constexpr size_t kMaxHeldReads = 16;

class HeldReads {
public:
    // A ticket for the file at `path` (as the call's checks left it), or nothing when none can be
    // drawn (the system gives no random bytes). `now` is milliseconds of a steady clock.
    std::optional<std::string> hold(const std::string& path, int64_t now);
    // The file the ticket was given for, once: nothing for a ticket unknown, used or run out.
    std::optional<std::string> take(const std::string& ticket, int64_t now);

private:
    struct Held {
        std::string ticket, path;
        int64_t ends;
    };
    std::mutex mutex_;
    std::deque<Held> held_;  // the oldest first
};

}  // namespace quorvel
