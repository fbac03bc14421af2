// The host builder: plugins, the setup hook and the run's invoke key.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/plugin.h"

namespace quorvel {

using SetupHook = std::function<void(App&)>;  // throws on failure
// A handler for commands that name no plugin module; false when it does not know the command.
using CommandHandler = std::function<bool(const std::string& command, const Json& args, Reply& reply)>;

class Builder {
public:
    // A builder with no plugins, a setup hook that does nothing, a command handler that
    // recognises no command, and this run's invoke key.
    static Builder with_defaults();

    Builder& plugin(std::unique_ptr<Plugin> p) { plugins_.push_back(std::move(p)); return *this; }
    Builder& setup(SetupHook hook) { setup_ = std::move(hook); return *this; }

    const std::string& invoke_key() const { return invoke_key_; }
    std::vector<std::unique_ptr<Plugin>>& plugins() { return plugins_; }
    const SetupHook& setup_hook() const { return setup_; }
    const CommandHandler& command_handler() const { return handler_; }

private:
    std::string invoke_key_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SetupHook setup_ = [](App&) {};
    CommandHandler handler_ = [](const std::string&, const Json&, Reply&) { return false; };
};

}  // namespace quorvel
