// Start-up milestones on standard error when QUORVEL_REPORT_LOAD is set (for bench/host).
#pragma once
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace quorvel {

inline void trace_point(const char* what) {
    static const bool on = std::getenv("QUORVEL_REPORT_LOAD") != nullptr;
    if (!on) return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "quorvel: %s at %.3f ms\n", what, ts.tv_sec * 1e3 + ts.tv_nsec / 1e6);
}

}  // namespace quorvel
