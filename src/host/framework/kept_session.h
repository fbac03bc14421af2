// The session the page keeps in the data folder itself: the engine's local storage holds at most
// 5 MB a site, far less than a session the program opens. One file beside the engine's own,
// replaced whole or not at all; plain POSIX, no toolkit.
#pragma once
#include <cstdint>
#include <string>

#include "plugins/safe_files.h"

namespace quorvel {

inline constexpr const char* kKeptSessionName = "session.json";
// The largest session the page may keep: the largest file the program opens as a session.
inline constexpr uint64_t kMaxKeptSessionBytes = kMaxReadBytes;

// Replaces the kept session beneath `folder` by `text` (a temporary written, flushed and renamed
// into place; a link of its name is replaced, never followed). Empty when done, else why not.
std::string keep_session_beneath(int folder, const std::string& text);

// Removes the kept session beneath `folder` (a link of its name too, never followed); empty when
// done or when there was none, else why not.
std::string drop_kept_session(int folder);

// The kept session beneath `folder`: a regular file of at most kMaxKeptSessionBytes, never a
// link. No value and an empty error when there is none.
Outcome<std::string> read_kept_session(int folder);

}  // namespace quorvel
