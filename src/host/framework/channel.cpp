#include "framework/channel.h"

#include <cstdio>

#include "framework/z85.h"

namespace quorvel {

std::string refuse_call(std::string_view head, uint64_t size_bytes, const std::string& invoke_key) {
    const std::string text(head);
    auto key = Json::peek_member(text, "key");
    if (!key || !constant_time_equal(*key, invoke_key)) {
        auto cmd = Json::peek_member(text, "cmd");
        std::fprintf(stderr, "quorvel: call of %.100s without the invoke key discarded\n", cmd ? cmd->c_str() : "?");
        return "invalid invoke key";
    }
    if (size_bytes > kMaxCallBytes)
        return "call too large: " + std::to_string(size_bytes) + " bytes, at most " + std::to_string(kMaxCallBytes);
    return {};
}

CommandChannel::CommandChannel(Builder& builder, const HostContext& context, Platform& platform, std::string home)
    : builder_(builder),
      context_(context),
      events_(platform),
      env_{context, platform, picks_, events_, std::move(home)} {}

void CommandChannel::handle(const std::string& message, const CallOrigin& caller, Reply reply) {
    // Before anything reads the call: the run's invoke key, found without parsing the rest of
    // the call, then its size.
    std::string refusal = refuse_call(std::string_view(message).substr(0, kCallHeadBytes), message.size(),
                                      builder_.invoke_key());
    if (!refusal.empty()) {
        reply(CallResult::failure(refusal));
        return;
    }
    auto parsed = Json::parse(message);
    if (!parsed || !parsed->is_object() || !(*parsed)["cmd"].is_string()) {
        reply(CallResult::failure("malformed call"));
        return;
    }
    const Json& msg = *parsed;
    const std::string& cmd = msg["cmd"].as_string();
    // The grant: the operation for this window, from content of the host's own origin.
    Admission a = admit(context_.grant, cmd, caller, hosts::kOrigin);
    if (!a.admitted) {
        reply(CallResult::failure(a.error));
        return;
    }
    auto split = split_operation_key(cmd);
    const HostOperation* op = find_operation(split->first, split->second);
    if (!op) {
        reply(CallResult::failure(cmd + " is not offered by this host"));
        return;
    }
    Call call{split->second, msg["args"], caller};
    op->handler(env_, call, std::move(reply));
}

}  // namespace quorvel
