// Serving the page over the host's custom scheme: path resolution, content types and the
// policy header. No toolkit types here; the GTK back end turns an HttpResponse into its own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.h"

namespace quorvel {

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body;

    const std::string* header(std::string_view name) const;
};

struct ServeSettings {
    std::string origin;  // e.g. "quorvel://localhost"
    std::string policy;  // the content-security policy; empty for none
};

// Steps 1 and 2: the raw path of a full request address (empty when it is not on `origin`).
std::string raw_path_of(std::string_view url, std::string_view origin);
// R1 to R3: the request path ("index.html" for the root, no leading "/").
std::string request_path(std::string_view raw_path);
// R2: percent decoding; stray "%" passes through, invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);
// R5: the lookup key of a candidate.
std::string asset_key(std::string_view candidate);
// Replaces invalid UTF-8 sequences with U+FFFD (returns the input unchanged when valid).
std::string utf8_sanitize(std::string_view text);
bool utf8_valid(std::string_view text);

struct ResolvedAsset {
    std::string key;
    std::vector<uint8_t> bytes;
};
// R4 to R6: the first candidate that is found and decodes.
std::optional<ResolvedAsset> resolve_asset(const AssetSource& source, const std::string& path);

// C2: the type named by the bytes' signature; nothing for unknown data or plain text.
std::optional<std::string> sniff_content_type(const std::vector<uint8_t>& bytes);
// C1 to C3.
std::string content_type(const std::vector<uint8_t>& bytes, std::string_view path);
// The header value made from the configured policy text.
std::string policy_header(std::string_view policy);

HttpResponse serve_request(std::string_view url, const AssetSource& source, const ServeSettings& settings);

}  // namespace quorvel
