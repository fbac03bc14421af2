#include "startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quorvel {

HostContext context_thread_body(AssetTable table) { return build_host_context(std::move(table)); }

namespace {

struct ContextThread {
    AssetTable table;  // moved in
    std::function<HostContext(AssetTable)> body;
    std::optional<HostContext> result;  // moved out through the join
};

void* context_thread_main(void* arg) {
    auto* t = static_cast<ContextThread*>(arg);
    pthread_setname_np(pthread_self(), kContextThreadName);
    try {
        t->result.emplace(t->body(std::move(t->table)));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "thread '%s' failed: %s\n", kContextThreadName, e.what());
    } catch (...) {
        std::fprintf(stderr, "thread '%s' failed\n", kContextThreadName);
    }
    return nullptr;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
    CommandLine line;
    bool options = true;
    for (const auto& a : args) {
        if (options && a == "--") options = false;
        else if (options && a == "--automation") line.automation = true;
        else if (options && (a == "--help" || a == "-h")) line.help = true;
        else if (options && a == "--version") line.version = true;
        else if (options && a.size() > 1 && a[0] == '-') line.warnings.push_back("unknown option " + a + " ignored");
        else if (!a.empty()) line.files.push_back(a);
    }
    return line;
}

std::string usage_text() {
    return "Usage: quorvel [OPTION...] [FILE...]\n"
           "Plan the microphones of an orchestral recording.\n"
           "\n"
           "Opens the window, and FILE in it (a saved page file, a data backup, an input list\n"
           "(.csv, .tsv, .tab) or a workbook; given several, the last one). A second start on\n"
           "the same data folder hands FILE to the window already open and ends: with status 1\n"
           "when it could not read FILE.\n"
           "\n"
           "Options:\n"
           "  -h, --help    print this help and end\n"
           "  --version     print the version and end\n"
           "  --automation  let a WebDriver server (WebKitWebDriver) drive the window\n"
           "  --            every argument after this one is a file\n";
}

std::string version_text() { return "Quorvel " QUORVEL_VERSION " (released " QUORVEL_RELEASE_DATE ")\n"; }

std::optional<HostContext> build_context_on_thread(AssetTable table, size_t stack_bytes,
                                                   std::function<HostContext(AssetTable)> body) {
    ContextThread thread{std::move(table), std::move(body), std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    pthread_t handle;
    if (rc == 0) rc = pthread_create(&handle, &attr, context_thread_main, &thread);
    pthread_attr_destroy(&attr);
    if (rc != 0) throw std::runtime_error(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
    pthread_join(handle, nullptr);
    return std::move(thread.result);
}

}  // namespace quorvel
