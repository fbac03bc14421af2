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
      platform_(platform),
      events_(platform),
      env_{context, platform, picks_, resources_, std::move(home)} {
    for (auto& p : builder_.plugins()) {
        p->start(env_);
        by_module_[p->module()] = p.get();
    }
}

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
    const std::string& module = split->first;
    const std::string& op = split->second;
    const Json& args = msg["args"];

    auto plugin = by_module_.find(module);
    if (plugin != by_module_.end()) {
        Call call{op, args, caller, nullptr};
        auto scope = context_.grant.module_scopes.find(module);
        if (scope != context_.grant.module_scopes.end()) call.module_scope = &scope->second;
        if (!plugin->second->invoke(call, reply)) reply(CallResult::failure(cmd + " is not offered by this host"));
        return;
    }
    if (core_module(module, op, args, caller, reply)) return;
    reply(CallResult::failure(cmd + " is not offered by this host"));
}

bool CommandChannel::core_module(const std::string& module, const std::string& op, const Json& args,
                                 const CallOrigin& caller, Reply& reply) {
    if (module == "event") {
        const Json& event = args["event"];
        if (!event.is_string() || !valid_event_name(event.as_string())) {
            reply(CallResult::failure("invalid event name"));
            return true;
        }
        const std::string& name = event.as_string();
        if (op == "listen" || op == "unlisten") {
            if (!args["handler"].is_number()) {
                reply(CallResult::failure("missing handler"));
                return true;
            }
            int handler = int(args["handler"].as_number());
            if (op == "listen") events_.listen(caller.webview_label, name, handler, caller.document);
            else events_.unlisten(caller.webview_label, name, handler);
            reply(CallResult::success(Json(handler)));
            return true;
        }
        if (op == "emit" || op == "emit_to") {
            std::string payload = args["payload"].dump();
            if (op == "emit_to") {
                if (!args["target"].is_string()) {
                    reply(CallResult::failure("missing target"));
                    return true;
                }
                std::string target = args["target"].as_string();
                events_.emit(name, payload, &target);
            } else {
                events_.emit(name, payload);
            }
            reply(CallResult::success());
            return true;
        }
        return false;
    }
    if (module == "app") {
        const auto& c = context_.config;
        if (op == "name") { reply(CallResult::success(Json(c.product_name))); return true; }
        if (op == "version") { reply(CallResult::success(Json(c.version))); return true; }
        if (op == "identifier") { reply(CallResult::success(Json(c.identifier))); return true; }
        if (op == "host_version") { reply(CallResult::success(Json("1.0.0"))); return true; }
        if (op == "bundle_type") { reply(CallResult::success(Json())); return true; }
        return false;
    }
    if (module == "webview" && op == "print") {
        // Only the application's own documents have a name here.
        const Json& name = args["document"];
        std::optional<PrintDocument> document =
            name.is_null() ? std::optional<PrintDocument>(PrintDocument::Page)
                           : name.is_string() ? print_document_named(name.as_string()) : std::nullopt;
        if (!document) {
            reply(CallResult::failure("not a document of this application: " + name.dump().substr(0, 100)));
            return true;
        }
        platform_.print_page(*document);
        reply(CallResult::success());
        return true;
    }
    if (module == "resources" && op == "close") {
        if (!args["rid"].is_number() || !resources_.close(int(args["rid"].as_number()), caller.document)) {
            reply(CallResult::failure("no such resource"));
            return true;
        }
        reply(CallResult::success());
        return true;
    }
    return false;
}

}  // namespace quorvel
