// The context thread: a named thread with an 8 MiB stack that builds the host context from the
// asset table moved into it and hands the context back through the join.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "context/host_context.h"

namespace quorvel {

constexpr size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "quorvel-context";

HostContext context_thread_body(AssetTable table);

// Spawns the thread and joins it. Throws std::runtime_error ("unable to create thread with 8MiB
// stack: " and the system's reason) when the system refuses the thread; gives nothing when the
// body failed (its error is reported on standard error as the thread ends).
// What the command line asks for: "--automation" (WebDriver starts the program with it) and the
// files to open (a saved page file or a data backup; the desktop entry passes them as %F). After
// "--" every argument is a file; an unknown option is reported in `warnings` and otherwise left
// alone.
struct CommandLine {
    bool automation = false;
    bool help = false;     // "-h", "--help": print the usage and end
    bool version = false;  // "--version": print the version and end
    std::vector<std::string> files;
    std::vector<std::string> warnings;
};
CommandLine parse_command_line(const std::vector<std::string>& args);  // without the program's name
// What "--help" and "--version" print.
std::string usage_text();
std::string version_text();

std::optional<HostContext> build_context_on_thread(
    AssetTable table, size_t stack_bytes = kContextThreadStack,
    std::function<HostContext(AssetTable)> body = context_thread_body);

}  // namespace quorvel
