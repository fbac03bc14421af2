// The command channel: every page call passes the invoke key, then the grant, then reaches its
// handler in the host's operation table.
#pragma once
#include <string_view>
#include <string>

#include "context/host_context.h"
#include "framework/builder.h"
#include "framework/events.h"
#include "framework/operations.h"
#include "plugins/path_scope.h"
#include "plugins/safe_files.h"

namespace quorvel {

// The largest call the page may send: a file of the largest size the host reads, as base64
// text, with room for the rest of the call.
constexpr size_t kMaxCallBytes = (kMaxReadBytes + 2) / 3 * 4 + 64 * 1024;

// The first part of a call that the key must lie in: the page writes {"cmd":…,"key":…,"args":…}.
constexpr size_t kCallHeadBytes = 4096;

// What a call must pass before any of it beyond `head` (its first kCallHeadBytes bytes, or all of
// it) is read: the run's invoke key, then its size in bytes. Gives the refusal, or nothing.
std::string refuse_call(std::string_view head, uint64_t size_bytes, const std::string& invoke_key);

class CommandChannel {
public:
    // `builder` and `context` must outlive the channel.
    CommandChannel(Builder& builder, const HostContext& context, Platform& platform, std::string home);

    // `message` is the JSON text the page posted: {"cmd": "module|operation", "key": "...",
    // "args": {...}}. Replies exactly once, now or later.
    void handle(const std::string& message, const CallOrigin& caller, Reply reply);

    const std::string& invoke_key() const { return builder_.invoke_key(); }
    EventHub& events() { return events_; }
    PickedFileScope& picks() { return picks_; }

private:
    Builder& builder_;
    const HostContext& context_;
    EventHub events_;
    PickedFileScope picks_;
    OperationEnv env_;
};

}  // namespace quorvel
