// The plugin interface of our host framework.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "context/grant.h"
#include "framework/json.h"

namespace quorvel {

struct HostContext;
class Platform;
class PickedFileScope;
class ResourceTable;

// The answer to one page call: a value, or an error text that rejects the page's promise.
struct CallResult {
    bool ok = true;
    Json value;
    std::string error;

    static CallResult success(Json v = Json()) { return {true, std::move(v), {}}; }
    static CallResult failure(std::string e) { return {false, Json(), std::move(e)}; }
};
using Reply = std::function<void(CallResult)>;

struct PluginEnv {
    const HostContext& context;
    Platform& platform;
    PickedFileScope& picks;
    ResourceTable& resources;
    std::string home;  // the user's home folder
};

struct Call {
    std::string operation;
    Json args;
    CallOrigin caller;
    const FileScope* module_scope = nullptr;  // the grant's scope for the plugin's module
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string module() const = 0;
    // A script placed in every document before the page's own (empty for none).
    virtual std::string page_script() const { return {}; }
    virtual void start(PluginEnv& env) { env_ = &env; }
    // Runs one admitted call; replies exactly once, now or later. False when the plugin has no
    // such operation.
    virtual bool invoke(const Call& call, Reply reply) = 0;

protected:
    PluginEnv* env_ = nullptr;
};

}  // namespace quorvel
