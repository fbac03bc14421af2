// The page's calls into the host: one table of the operations the host carries out, each with its
// handler. The grant admits exactly these, the command channel dispatches through them, and the
// host tests check them against what the page's scripts call.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "context/grant.h"
#include "framework/json.h"

namespace quorvel {

struct HostContext;
class EventHub;
class Platform;
class PickedFileScope;

// The answer to one page call: a value, or an error text that rejects the page's promise.
struct CallResult {
    bool ok = true;
    Json value;
    std::string error;

    static CallResult success(Json v = Json()) { return {true, std::move(v), {}}; }
    static CallResult failure(std::string e) { return {false, Json(), std::move(e)}; }
};
using Reply = std::function<void(CallResult)>;

// What a handler works with: the run's context, the window's platform, the user's picks, the
// page's event listeners and the user's home folder.
struct OperationEnv {
    const HostContext& context;
    Platform& platform;
    PickedFileScope& picks;
    EventHub& events;
    std::string home;
};

struct Call {
    std::string operation;
    Json args;
    CallOrigin caller;
};

// Carries out one admitted call; replies exactly once, now or later.
using OperationHandler = void (*)(OperationEnv& env, const Call& call, Reply reply);

struct HostOperation {
    const char* module;
    const char* operation;
    OperationHandler handler;
};

// Every operation the page may call ("module|operation"), once each.
const std::vector<HostOperation>& host_operations();

// The table's entry for `module` and `operation`, or null.
const HostOperation* find_operation(std::string_view module, std::string_view operation);

}  // namespace quorvel
