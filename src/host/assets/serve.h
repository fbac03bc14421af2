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

// The raw path of a full request address, without its query and fragment (empty when the
// address is not on `origin`).
std::string raw_path_of(std::string_view url, std::string_view origin);
// The request path: a trailing "/" dropped, percent escapes decoded, no leading "/";
// "index.html" for the root.
std::string request_path(std::string_view raw_path);
// Percent decoding; a stray "%" passes through, invalid UTF-8 becomes U+FFFD.
std::string percent_decode(std::string_view text);
// Percent decoding into the bytes as they are (a file name need not be UTF-8).
std::string percent_decode_bytes(std::string_view text);
// The lookup key of a candidate path: "/" before each part, "/" and "\\" both separating parts,
// empty and "." parts dropped.
std::string asset_key(std::string_view candidate);
// Replaces invalid UTF-8 sequences with U+FFFD (returns the input unchanged when valid).
std::string utf8_sanitize(std::string_view text);
bool utf8_valid(std::string_view text);

struct ResolvedAsset {
    std::string key;
    std::vector<uint8_t> bytes;
};
// The first candidate that is found and decodes: the path itself, then with ".html" added,
// then with "/index.html" added, and last "index.html".
std::optional<ResolvedAsset> resolve_asset(const AssetSource& source, const std::string& path);

// The type named by the bytes' signature; nothing for unknown data or plain text.
std::optional<std::string> sniff_content_type(const std::vector<uint8_t>& bytes);
// The content type of a response: an ".svg" request keeps its own type; otherwise the bytes'
// signature when it names one (other than plain text); otherwise the path's ending.
std::string content_type(const std::vector<uint8_t>& bytes, std::string_view path);
// The header value made from the configured policy text.
std::string policy_header(std::string_view policy);

HttpResponse serve_request(std::string_view url, const AssetSource& source, const ServeSettings& settings);

}  // namespace quorvel
