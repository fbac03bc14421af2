#include "context/host_context.h"
#include "context/linear_pattern.h"
#include "embedded/embedded.h"
#include "framework/platform.h"
#include "plugins/plugins.h"

namespace quorvel {

namespace {
// Control characters never belong in an address, and the system would cut one at a NUL: what
// opened would not be what was checked.
bool has_control_characters(const std::string& url) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}
}  // namespace

bool opener_allows(const std::string& pattern, const std::string& url) {
    if (url.size() > kMaxOpenerAddress || has_control_characters(url)) return false;
    auto compiled = LinearPattern::compile(pattern);
    return compiled && compiled->full_match(url);
}

namespace {

class OpenerPlugin : public Plugin {
public:
    std::string module() const override { return "opener"; }
    std::string page_script() const override { return std::string(embedded::script("opener-page.js")); }

    void start(PluginEnv& env) override {
        Plugin::start(env);
        pattern_ = LinearPattern::compile(env.context.config.opener_pattern);
    }

    bool invoke(const Call& call, Reply reply) override {
        if (call.operation != "open_url") return false;
        const Json& url = call.args["url"];
        if (!url.is_string()) return reply(CallResult::failure("missing url")), true;
        if (url.as_string().size() > kMaxOpenerAddress)
            return reply(CallResult::failure("address too long to open: " + std::to_string(url.as_string().size()) +
                                             " bytes, at most " + std::to_string(kMaxOpenerAddress))),
                   true;
        if (!pattern_ || has_control_characters(url.as_string()) || !pattern_->full_match(url.as_string()))
            return reply(CallResult::failure("not allowed to open url " + url.as_string().substr(0, 200))), true;
        std::string error;
        if (!env_->platform.launch_uri(url.as_string(), &error)) return reply(CallResult::failure(error)), true;
        reply(CallResult::success());
        return true;
    }

private:
    std::optional<LinearPattern> pattern_;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace quorvel
