// Start-up milestones on standard error when QUORVEL_REPORT_LOAD is set (for bench/host).
// bench/host/bare_window.cpp includes this file too, so that both programs date their milestones alike.
#pragma once
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace quorvel {

inline bool tracing() {
    static const bool on = std::getenv("QUORVEL_REPORT_LOAD") != nullptr;
    return on;
}

// A milestone, `ms_ago` milliseconds before now.
inline void trace_point(const char* what, double ms_ago = 0) {
    if (!tracing()) return;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(stderr, "quorvel: %s at %.3f ms\n", what, ts.tv_sec * 1e3 + ts.tv_nsec / 1e6 - ms_ago);
}

// The body of a page function that resolves, once the engine has painted the page's first
// content, to how many milliseconds ago that was (as text): asked of the page after its load
// event, it dates "first content", the first frame on screen with the page's text in it.
inline constexpr char kFirstContentAgo[] =
    "return new Promise(done => new PerformanceObserver((list, o) => {"
    "  const e = list.getEntriesByName('first-contentful-paint')[0];"
    "  if (e) { o.disconnect(); done(String(performance.now() - e.startTime)); }"
    "}).observe({ type: 'paint', buffered: true }));";

}  // namespace quorvel
