/*
 * Keeps, drops and reads the page's saved session as one file beneath a folder descriptor, limited
 * in size to kMaxKeptSessionBytes.
 */
#include "framework/kept_session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quorvel {

std::string keep_session_beneath(int folder, const std::string& text) {
    // Oversized text is refused before it is copied into bytes for the write.
    if (text.size() > kMaxKeptSessionBytes)
        return "the session is too large to keep: " + std::to_string(text.size()) + " bytes, at most " +
               std::to_string(kMaxKeptSessionBytes);
    return write_file_beneath(folder, kKeptSessionName, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string drop_kept_session(int folder) {
    // A name already gone counts as removed.
    if (::unlinkat(folder, kKeptSessionName, 0) == 0 || errno == ENOENT) return {};
    return std::string("cannot remove ") + kKeptSessionName + ": " + std::strerror(errno);
}

Outcome<std::string> read_kept_session(int folder) {
    struct stat st;
    // Only a missing name gives the empty error; every other state, a link included, is left for
    // read_regular_file to judge.
    if (::fstatat(folder, kKeptSessionName, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return Outcome<std::string>::fail("");
    return read_regular_file(folder, kKeptSessionName, kMaxKeptSessionBytes);
}

}  // namespace quorvel
