// Process entry and start-up: the context thread, run.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "framework/builder.h"
#include "framework/run.h"
#include "framework/trace.h"
#include "menu.h"
#include "startup.h"

namespace quorvel {

namespace {
RunOptions g_options;
}

// Gives the fatal error that ended the run, or nothing when the host's loop ended it (the loop
// ends the process itself).
std::string run() {
    trace_point("start-up");
    Builder builder = Builder::with_defaults();
    builder.setup(setup_native_menu);

    std::optional<HostContext> context = build_context_on_thread(embedded_asset_table());
    trace_point("context built");
    if (!context) {
        std::fputs("quorvel: failed to build the host context\n", stderr);
        std::fflush(stdout);
        _exit(101);
    }
    std::string error = run_host(std::move(builder), std::move(*context), g_options);
    if (!error.empty()) return "error while running Quorvel: " + error;
    return {};
}

std::string host_main() { return run(); }

// An exception that nothing catches (one thrown inside a toolkit callback cannot unwind through
// the toolkit) ends the program like every other fatal error: a message and status 101, not an
// abort.
[[noreturn]] void on_terminate() {
    std::string what = "unknown error";
    if (std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
        }
    }
    std::fprintf(stderr, "quorvel: fatal error: %s\n", what.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(101);
}

}  // namespace quorvel

int main(int argc, char** argv) {
    std::set_terminate(quorvel::on_terminate);
    // Files to open, and the automation switch that WebDriver passes.
    quorvel::CommandLine line = quorvel::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    // Answered without a display.
    if (line.help || line.version) {
        std::fputs((line.help ? quorvel::usage_text() : quorvel::version_text()).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    for (const auto& w : line.warnings) std::fprintf(stderr, "quorvel: %s\n", w.c_str());
    quorvel::g_options.automation = line.automation;
    quorvel::g_options.files = std::move(line.files);
    // Every fatal error comes back here as a value (or, from the thread start, as an
    // exception) and leaves through this one exit.
    std::string error;
    try {
        error = quorvel::host_main();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) return 0;
    std::fprintf(stderr, "%s\n", error.c_str());
    return 101;
}
