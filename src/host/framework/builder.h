// The host builder: the setup hook and the run's invoke key.
#pragma once
#include <functional>
#include <string>

#include "framework/app.h"

namespace quorvel {

using SetupHook = std::function<void(App&)>;  // throws on failure

class Builder {
public:
    // A builder with a setup hook that does nothing and this run's invoke key.
    static Builder with_defaults();

    Builder& setup(SetupHook hook) { setup_ = std::move(hook); return *this; }

    const std::string& invoke_key() const { return invoke_key_; }
    const SetupHook& setup_hook() const { return setup_; }

private:
    std::string invoke_key_;
    SetupHook setup_ = [](App&) {};
};

}  // namespace quorvel
