#include <cstdint>
#include <utility>

#include "context/host_context.h"
#include "context/linear_pattern.h"
#include "framework/platform.h"
#include "plugins/plugins.h"

namespace quorvel {

namespace {

// Unicode's spaces and separators (Zs, Zl, Zp) above ASCII and its format characters (Cf):
// invisible, or turning the text around them, or splitting an address where a browser's
// command line or a terminal would.
bool is_space_or_format(uint32_t c) {
    static const std::pair<uint32_t, uint32_t> kRanges[] = {
        {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x0600, 0x0605}, {0x061C, 0x061C}, {0x06DD, 0x06DD},
        {0x070F, 0x070F}, {0x0890, 0x0891}, {0x08E2, 0x08E2}, {0x1680, 0x1680}, {0x180E, 0x180E},
        {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000},
        {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const auto& [lo, hi] : kRanges)
        if (c >= lo && c <= hi) return true;
    return false;
}

// An address passes only as well-formed UTF-8 without whitespace or control characters (C0,
// DEL, C1) and without Unicode's spaces, separators and format characters. The system would cut
// it at a NUL, a browser would take "--flag" after a space for an option of its own, and U+202E
// shows the address's end first: what opened would not be what was checked.
bool has_forbidden_characters(const std::string& url) {
    for (size_t i = 0; i < url.size();) {
        const unsigned char b = static_cast<unsigned char>(url[i]);
        if (b < 0x80) {
            if (b <= 0x20 || b == 0x7F) return true;
            ++i;
            continue;
        }
        const int n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? (b <= 0xEF ? 3 : 0) : b >= 0xC2 ? 2 : 0;
        if (n == 0 || i + n > url.size()) return true;
        uint32_t c = b & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) {
            const unsigned char cont = static_cast<unsigned char>(url[i + k]);
            if ((cont & 0xC0) != 0x80) return true;
            c = (c << 6) | (cont & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return true;
        if ((c >= 0x80 && c <= 0x9F) || is_space_or_format(c)) return true;
        i += size_t(n);
    }
    return false;
}

}  // namespace

bool opener_allows(const std::string& pattern, const std::string& url) {
    if (url.size() > kMaxOpenerAddress || has_forbidden_characters(url)) return false;
    auto compiled = LinearPattern::compile(pattern);
    return compiled && compiled->full_match(url);
}

void opener_open_url(OperationEnv& env, const Call& call, Reply reply) {
    const Json& url = call.args["url"];
    if (!url.is_string()) return reply(CallResult::failure("missing url"));
    if (url.as_string().size() > kMaxOpenerAddress)
        return reply(CallResult::failure("address too long to open: " + std::to_string(url.as_string().size()) +
                                          " bytes, at most " + std::to_string(kMaxOpenerAddress)));
    if (!opener_allows(env.context.config.opener_pattern, url.as_string()))
        return reply(CallResult::failure("not allowed to open url " + url.as_string().substr(0, 200)));
    std::string error;
    if (!env.platform.launch_uri(url.as_string(), &error)) return reply(CallResult::failure(error));
    reply(CallResult::success());
}

}  // namespace quorvel
