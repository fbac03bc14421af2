// The session module: the page's session kept in the data folder, where the engine's local
// storage has no room for it.
#include "framework/kept_session.h"
#include "framework/operations.h"
#include "framework/platform.h"

namespace quorvel {

// {text}: the session's text to keep; {drop: true}: the one kept removed. What the page may hand
// over is bounded by the largest session the program opens.
void session_keep(OperationEnv& env, const Call& call, Reply reply) {
    const Json& text = call.args["text"];
    const Json& drop = call.args["drop"];
    if (!text.is_string() && !(drop.is_bool() && drop.as_bool()))
        return reply(CallResult::failure("no session to keep: text, or drop, is expected"));
    if (text.is_string() && text.as_string().size() > kMaxKeptSessionBytes)
        return reply(CallResult::failure("the session is too large to keep: " + std::to_string(text.as_string().size()) +
                                         " bytes, at most " + std::to_string(kMaxKeptSessionBytes)));
    const std::string error =
        env.platform.keep_session(text.is_string() ? std::optional<std::string>(text.as_string()) : std::nullopt);
    if (!error.empty()) return reply(CallResult::failure(error));
    reply(CallResult::success());
}

}  // namespace quorvel
