// Serving a page from the embedded table against bare Brotli decoding of the same stream.
// Prints the median time per request of each, measured side by side in interleaved rounds, and
// the median of the rounds' own ratios. Goal: every request served within 1.1 x its bare decoding
// (the lookup, the headers and the content type cost next to nothing beside the decoding).
//
//   serve_bench [path ...]      (default: / and /native-bridge.js)
#include <brotli/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "assets/serve.h"

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
double time_per_call_us(F&& f, int calls) {
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) f();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
    AssetTable table = embedded_asset_table();
    const ServeSettings settings{"quorvel://localhost", "default-src 'self'; script-src 'self' 'unsafe-inline'"};
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(argv[i]);
    if (paths.empty()) paths = {"/", "/native-bridge.js"};

    const double goal = 1.1;
    double worst = 0;
    std::string worst_path;
    std::printf("%-22s %12s %12s %12s %8s\n", "request", "bytes", "bare us", "serve us", "ratio");
    for (const auto& p : paths) {
        std::string url = "quorvel://localhost" + p;
        HttpResponse probe = serve_request(url, table, settings);
        std::string key = p == "/" ? "/index.html" : p;
        const AssetEntryView* e = table.paths().find(key);
        if (!e || probe.status != 200) {
            std::printf("%-22s (not in this build's table)\n", p.c_str());
            continue;
        }
        // Bare decoding: one call of the reference decoder into a new buffer of the known size.
        size_t sink = 0;
        auto bare = [&]() {
            std::vector<uint8_t> out(e->unpacked_size);
            size_t size = out.size();
            if (BrotliDecoderDecompress(e->packed_size, e->packed, &size, out.data()) != BROTLI_DECODER_RESULT_SUCCESS)
                std::abort();
            sink += size;
        };
        auto serve = [&]() { sink += serve_request(url, table, settings).body.size(); };
        const int calls = e->unpacked_size > 100000 ? 20 : 2000;
        bare();
        serve();
        std::vector<double> bare_us, serve_us, ratios;
        for (int round = 0; round < 15; ++round) {  // interleaved so that noise hits both alike
            bare_us.push_back(time_per_call_us(bare, calls));
            serve_us.push_back(time_per_call_us(serve, calls));
            ratios.push_back(serve_us.back() / bare_us.back());
        }
        double b = median(bare_us), s = median(serve_us), r = median(ratios);
        std::printf("%-22s %12zu %12.1f %12.1f %8.3f\n", p.c_str(), e->unpacked_size, b, s, r);
        if (r > worst) {
            worst = r;
            worst_path = p;
        }
        if (sink == 0) std::puts("");
    }
    const bool met = worst <= goal;
    std::printf("goal: serving, x its bare decoding (worst request, %s): %.2f x (goal <= %.1f x) %s\n", worst_path.c_str(), worst,
                goal, met ? "met" : "MISSED");
    std::printf("verdict: %s\n", met ? "every goal met (1)" : "1 of 1 goals MISSED");
    return 0;
}
