#include "assets/serve.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace quorvel {

const std::string* HttpResponse::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (k == name) return &v;
    return nullptr;
}

std::string raw_path_of(std::string_view url, std::string_view origin) {
    size_t cut = url.find_first_of("?#");
    if (cut != std::string_view::npos) url = url.substr(0, cut);
    if (url.size() > origin.size() && url.substr(0, origin.size()) == origin) {
        std::string_view rest = url.substr(origin.size());
        // The remainder must start a path: "quorvel://localhostevil/x" is not on the origin.
        if (rest.front() == '/') return std::string(rest);
    }
    return {};
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not valid.
size_t utf8_sequence(std::string_view s, size_t i) {
    unsigned char c = s[i];
    if (c < 0x80) return 1;
    size_t n;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = s[i + k];
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

namespace {
size_t utf8_valid_prefix(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Pages are mostly ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, text.data() + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = text[i];
        if (c < 0x80) { ++i; continue; }
        size_t n = utf8_sequence(text, i);
        if (!n) break;
        i += n;
    }
    return i;
}
}  // namespace

bool utf8_valid(std::string_view text) { return utf8_valid_prefix(text) == text.size(); }

std::string utf8_sanitize(std::string_view text) {
    size_t i = utf8_valid_prefix(text);
    if (i == text.size()) return std::string(text);
    std::string out(text.substr(0, i));
    while (i < text.size()) {
        size_t n = utf8_sequence(text, i);
        if (n) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        out += "\xEF\xBF\xBD";
        // Skip one maximal invalid prefix: the lead byte and any continuation bytes it could own.
        unsigned char c = text[i++];
        size_t expect = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        while (expect-- && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80 &&
               utf8_sequence(text, i) == 0)
            ++i;
    }
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string bytes = percent_decode_bytes(text);
    if (utf8_valid(bytes)) return bytes;
    return utf8_sanitize(bytes);
}

std::string percent_decode_bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes += char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::string request_path(std::string_view raw_path) {
    if (!raw_path.empty() && raw_path.back() == '/') raw_path.remove_suffix(1);
    std::string path = percent_decode(raw_path);
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

std::string asset_key(std::string_view candidate) {
    std::string key;
    size_t i = 0;
    while (i <= candidate.size()) {
        size_t j = candidate.find_first_of("/\\", i);
        if (j == std::string_view::npos) j = candidate.size();
        std::string_view part = candidate.substr(i, j - i);
        if (!part.empty() && part != ".") {
            key += '/';
            key.append(part);
        }
        i = j + 1;
    }
    return key.empty() ? "/" : key;
}

std::optional<ResolvedAsset> resolve_asset(const AssetSource& source, const std::string& path) {
    // Candidates are made one at a time: nearly every request is found by the first.
    for (int i = 0; i < 4; ++i) {
        std::string key = asset_key(i == 0 ? path : i == 1 ? path + ".html" : i == 2 ? path + "/index.html" : "index.html");
        if (auto bytes = source.get(key)) return ResolvedAsset{std::move(key), std::move(*bytes)};
    }
    return std::nullopt;
}

namespace {

struct Signature {
    const char* bytes;
    size_t len;
    size_t offset;
    const char* type;
};

#define SIG(lit, off, type) {lit, sizeof(lit) - 1, off, type}
const Signature kSignatures[] = {
    SIG("\x89PNG\r\n\x1A\n", 0, "image/png"),
    SIG("\xFF\xD8\xFF", 0, "image/jpeg"),
    SIG("GIF87a", 0, "image/gif"),
    SIG("GIF89a", 0, "image/gif"),
    SIG("BM", 0, "image/bmp"),
    SIG("\x00\x00\x01\x00", 0, "image/x-icon"),
    SIG("II*\x00", 0, "image/tiff"),
    SIG("MM\x00*", 0, "image/tiff"),
    SIG("8BPS", 0, "image/vnd.adobe.photoshop"),
    SIG("ftypavif", 4, "image/avif"),
    SIG("ftypheic", 4, "image/heic"),
    SIG("ftypheix", 4, "image/heic"),
    SIG("ftypmif1", 4, "image/heif"),
    SIG("ftypisom", 4, "video/mp4"),
    SIG("ftypmp42", 4, "video/mp4"),
    SIG("ftypM4A ", 4, "audio/mp4"),
    SIG("ftypqt  ", 4, "video/quicktime"),
    SIG("\x1A\x45\xDF\xA3", 0, "video/webm"),
    SIG("ID3", 0, "audio/mpeg"),
    SIG("OggS", 0, "audio/ogg"),
    SIG("fLaC", 0, "audio/x-flac"),
    SIG("MThd", 0, "audio/midi"),
    SIG("FORM", 0, "audio/aiff"),
    SIG("wOFF", 0, "font/woff"),
    SIG("wOF2", 0, "font/woff2"),
    SIG("\x00\x01\x00\x00\x00", 0, "font/ttf"),
    SIG("OTTO", 0, "font/otf"),
    SIG("ttcf", 0, "font/collection"),
    SIG("%PDF-", 0, "application/pdf"),
    SIG("%!PS-Adobe-", 0, "application/postscript"),
    SIG("{\\rtf", 0, "application/rtf"),
    SIG("PK\x03\x04", 0, "application/zip"),
    SIG("\x1F\x8B\x08", 0, "application/gzip"),
    SIG("BZh", 0, "application/x-bzip2"),
    SIG("\xFD" "7zXZ\x00", 0, "application/x-xz"),
    SIG("7z\xBC\xAF\x27\x1C", 0, "application/x-7z-compressed"),
    SIG("Rar!\x1A\x07", 0, "application/vnd.rar"),
    SIG("ustar", 257, "application/x-tar"),
    SIG("\x00" "asm", 0, "application/wasm"),
    SIG("\x7F" "ELF", 0, "application/x-elf"),
    SIG("MZ", 0, "application/x-msdownload"),
    SIG("\xCA\xFE\xBA\xBE", 0, "application/java-vm"),
    SIG("SQLite format 3\x00", 0, "application/vnd.sqlite3"),
    SIG("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 0, "application/x-ole-storage"),
};
#undef SIG

bool starts_with_at(const std::vector<uint8_t>& b, size_t off, const char* sig, size_t len) {
    return b.size() >= off + len && std::memcmp(b.data() + off, sig, len) == 0;
}

bool is_html_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool ascii_iprefix(const std::vector<uint8_t>& b, size_t at, const char* word) {
    size_t n = std::strlen(word);
    if (b.size() < at + n) return false;
    for (size_t k = 0; k < n; ++k) {
        uint8_t c = b[at + k];
        if (c >= 'a' && c <= 'z') c = uint8_t(c - 32);
        if (c != uint8_t(word[k])) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> sniff_content_type(const std::vector<uint8_t>& bytes) {
    // RIFF containers name their kind at offset 8.
    if (starts_with_at(bytes, 0, "RIFF", 4)) {
        if (starts_with_at(bytes, 8, "WEBP", 4)) return "image/webp";
        if (starts_with_at(bytes, 8, "WAVE", 4)) return "audio/wav";
        if (starts_with_at(bytes, 8, "AVI ", 4)) return "video/x-msvideo";
    }
    for (const auto& s : kSignatures)
        if (starts_with_at(bytes, s.offset, s.bytes, s.len)) return std::string(s.type);

    size_t i = 0;
    while (i < bytes.size() && is_html_blank(bytes[i])) ++i;
    static const char* const kHtmlStarts[] = {"<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",
                                              "<DIV", "<FONT", "<TABLE", "<A", "<STYLE", "<TITLE", "<B",
                                              "<BODY", "<BR", "<P", "<!--"};
    for (const char* start : kHtmlStarts) {
        size_t n = std::strlen(start);
        if (ascii_iprefix(bytes, i, start) && bytes.size() > i + n && (bytes[i + n] == '>' || bytes[i + n] == ' '))
            return std::string("text/html");
    }
    size_t j = 0;
    for (;;) {
        if (j < bytes.size() && is_html_blank(bytes[j])) { ++j; continue; }
        if (starts_with_at(bytes, j, "\xEF\xBB\xBF", 3)) { j += 3; continue; }
        break;
    }
    if (ascii_iprefix(bytes, j, "<?XML")) return std::string("text/xml");
    if (bytes.size() >= 3 && bytes[0] == '#' && bytes[1] == '!') return std::string("text/x-shellscript");
    return std::nullopt;
}

std::string content_type(const std::vector<uint8_t>& bytes, std::string_view path) {
    if (!ends_with(path, ".svg")) {
        if (auto sniffed = sniff_content_type(bytes); sniffed && *sniffed != "text/plain") return *sniffed;
    }
    size_t dot = path.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    static const std::pair<const char*, const char*> kByExtension[] = {
        {"bin", "application/octet-stream"}, {"css", "text/css"}, {"less", "text/css"},
        {"sass", "text/css"}, {"styl", "text/css"}, {"csv", "text/csv"}, {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"}, {"js", "text/javascript"}, {"mjs", "text/javascript"},
        {"json", "application/json"}, {"jsonld", "application/ld+json"}, {"mp4", "video/mp4"},
        {"rtf", "application/rtf"}, {"svg", "image/svg+xml"}, {"txt", "text/plain"},
    };
    for (const auto& [e, type] : kByExtension)
        if (ext == e) return type;
    return "text/html";
}

std::string policy_header(std::string_view policy) {
    // Directives by name in first-seen order; a later directive of the same name replaces it.
    std::vector<std::pair<std::string, std::string>> directives;
    size_t i = 0;
    while (i <= policy.size()) {
        size_t j = policy.find(';', i);
        if (j == std::string_view::npos) j = policy.size();
        std::string_view piece = policy.substr(i, j - i);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.front()))) piece.remove_prefix(1);
        while (!piece.empty() && std::isspace(static_cast<unsigned char>(piece.back()))) piece.remove_suffix(1);
        if (!piece.empty()) {
            size_t sp = piece.find(' ');
            std::string name(piece.substr(0, sp));
            std::string sources = sp == std::string_view::npos ? "" : std::string(piece.substr(sp + 1));
            auto it = std::find_if(directives.begin(), directives.end(), [&](auto& d) { return d.first == name; });
            if (it != directives.end()) it->second = sources;
            else directives.emplace_back(name, sources);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& [name, sources] : directives) {
        if (!out.empty()) out += "; ";
        out += name;
        if (!sources.empty()) out += " " + sources;
    }
    return out;
}

HttpResponse serve_request(std::string_view url, const AssetSource& source, const ServeSettings& settings) {
    std::string path = request_path(raw_path_of(url, settings.origin));
    HttpResponse r;
    r.headers.emplace_back("Access-Control-Allow-Origin", settings.origin);
    auto asset = resolve_asset(source, path);
    if (!asset) {
        r.status = 500;
        r.headers.clear();
        r.headers.emplace_back("Content-Type", "text/plain");
        r.headers.emplace_back("Access-Control-Allow-Origin", settings.origin);
        std::string body = "asset not found: " + path;
        r.body.assign(body.begin(), body.end());
        return r;
    }
    r.headers.emplace_back("Content-Type", content_type(asset->bytes, path));
    if (ends_with(asset->key, ".html")) {
        if (!settings.policy.empty()) r.headers.emplace_back("Content-Security-Policy", policy_header(settings.policy));
        std::string_view text(reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size());
        if (!utf8_valid(text)) {
            std::string clean = utf8_sanitize(text);
            asset->bytes.assign(clean.begin(), clean.end());
        }
    }
    r.body = std::move(asset->bytes);
    return r;
}

}  // namespace quorvel
