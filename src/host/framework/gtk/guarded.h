// How the GTK back end runs its callbacks: an exception must not unwind through the toolkit's C
// frames (that aborts), so it ends the program as a fatal error of the host instead.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

namespace quorvel {

// A fatal error of the host: a message, then status 101 at once (worker threads may still run,
// so nothing is torn down).
[[noreturn]] inline void host_fatal(const std::string& what) {
    std::fprintf(stderr, "quorvel host: %s\n", what.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(101);
}

// Runs a callback of the toolkit; what it throws ends the program through host_fatal.
template <class F>
auto guarded(const char* where, F&& f) noexcept -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception& e) {
        host_fatal(std::string(where) + ": " + e.what());
    } catch (...) {
        host_fatal(std::string(where) + ": unknown exception");
    }
}

}  // namespace quorvel
