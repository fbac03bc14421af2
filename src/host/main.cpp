// Process entry and start-up: plugins, the context thread, run.
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "assets/asset_table.h"
#include "context/host_context.h"
#include "framework/builder.h"
#include "framework/run.h"
#include "framework/trace.h"
#include "menu.h"
#include "plugins/plugins.h"

namespace quorvel {

namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "quorvel-context";

RunOptions g_options;

struct ContextThread {
    AssetTable table;                  // moved in
    std::optional<HostContext> result; // moved out through the join
};

void* context_thread_main(void* arg) {
    auto* t = static_cast<ContextThread*>(arg);
    pthread_setname_np(pthread_self(), kContextThreadName);
    try {
        t->result.emplace(context_thread_body(std::move(t->table)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thread '%s' failed: %s\n", kContextThreadName, e.what());
    } catch (...) {
        std::fprintf(stderr, "thread '%s' failed\n", kContextThreadName);
    }
    return nullptr;
}

}  // namespace

HostContext context_thread_body(AssetTable table) { return build_host_context(std::move(table)); }

void run() {
    trace_point("start-up");
    Builder builder = Builder::with_defaults();
    builder.plugin(make_dialog_plugin());
    builder.plugin(make_fs_plugin());
    builder.plugin(make_opener_plugin());
    builder.setup(setup_native_menu);

    ContextThread thread{embedded_asset_table(), std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t handle;
    if (rc == 0) rc = pthread_create(&handle, &attr, context_thread_main, &thread);
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(handle, nullptr);
    trace_point("context built");
    if (!thread.result) {
        std::fputs("quorvel: failed to build the host context\n", stderr);
        std::fflush(stdout);
        _exit(101);
    }
    std::string error = run_host(std::move(builder), std::move(*thread.result), g_options);
    if (!error.empty()) throw std::runtime_error("error while running Quorvel: " + error);
}

void host_main() { run(); }

}  // namespace quorvel

int main(int argc, char** argv) {
    // The only argument the program knows is the automation switch that WebDriver passes.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) quorvel::g_options.automation = true;
    try {
        quorvel::host_main();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 101;
    }
}
