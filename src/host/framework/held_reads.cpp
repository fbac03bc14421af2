/*
 * Hands out one-use random tickets for file paths and redeems them: hold files a path under a
 * fresh ticket with a deadline, and take gives the path back once and forgets it. Both work on one
 * deque under mutex_, oldest first.
 */
#include "framework/held_reads.h"

#include <sys/random.h>

#include <algorithm>

namespace quorvel {

std::optional<std::string> HeldReads::hold(const std::string& path, int64_t now) {
    unsigned char raw[16];
    // A short or failed read gives no ticket; the 16 bytes become 32 lowercase hex characters.
    if (::getrandom(raw, sizeof raw, 0) != ssize_t(sizeof raw)) return std::nullopt;
    static const char kHex[] = "0123456789abcdef";
    std::string ticket;
    for (unsigned char c : raw) {
        ticket += kHex[c >> 4];
        ticket += kHex[c & 15];
    }
    std::lock_guard<std::mutex> lock(mutex_);
    while (!held_.empty() && (held_.size() >= kMaxHeldReads || held_.front().ends <= now)) held_.pop_front();
    // The entry lasts kHeldReadMs from `now`.
    held_.push_back({ticket, path, now + kHeldReadMs});
    return ticket;
}

std::optional<std::string> HeldReads::take(const std::string& ticket, int64_t now) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.ticket == ticket; });
    if (it == held_.end()) return std::nullopt;
    std::optional<std::string> path;
    if (it->ends > now) path = it->path;
    // An expired ticket is erased too, so it cannot be tried again.
    held_.erase(it);
    return path;
}

}  // namespace quorvel
