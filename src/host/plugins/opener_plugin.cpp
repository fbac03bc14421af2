#include <regex>

#include "context/host_context.h"
#include "embedded/embedded.h"
#include "framework/platform.h"
#include "plugins/plugins.h"

namespace quorvel {

bool opener_allows(const std::string& pattern, const std::string& url) {
    try {
        std::regex re("^" + pattern + "$", std::regex::ECMAScript);
        return std::regex_match(url, re);
    } catch (const std::regex_error&) {
        return false;
    }
}

namespace {

class OpenerPlugin : public Plugin {
public:
    std::string module() const override { return "opener"; }
    std::string page_script() const override { return std::string(embedded::script("opener-page.js")); }

    bool invoke(const Call& call, Reply reply) override {
        if (call.operation != "open_url") return false;
        const Json& url = call.args["url"];
        if (!url.is_string()) return reply(CallResult::failure("missing url")), true;
        if (!opener_allows(env_->context.config.opener_pattern, url.as_string()))
            return reply(CallResult::failure("not allowed to open url " + url.as_string())), true;
        std::string error;
        if (!env_->platform.launch_uri(url.as_string(), &error)) return reply(CallResult::failure(error)), true;
        reply(CallResult::success());
        return true;
    }
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin() { return std::make_unique<OpenerPlugin>(); }

}  // namespace quorvel
