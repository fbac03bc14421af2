/*
 * Builds, prints and reads JSON values. A Json holds one kind plus fields for every kind, and set
 * and push retag it as an object or an array. dump_into writes into one shared buffer and quotes
 * strings through quote_into, which also escapes characters that would end a script element or a
 * line. Parsing runs through the Parser cursor: parse builds a whole value and allows nothing but
 * whitespace after it. peek_member walks only the top-level members of an object, stepping over
 * the others with skip, until it meets the one asked for.
 */
#include "framework/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quorvel {

const Json& Json::operator[](const std::string& key) const {
    // A function-local static, so the returned reference outlives the call for any missing key or
    // non-object.
    static const Json null_value;
    if (kind_ != Kind::Object) return null_value;
    auto it = members_.find(key);
    return it == members_.end() ? null_value : it->second;
}

Json& Json::set(const std::string& key, Json value) {
    // Retags the value as an object whatever it was, so set on a fresh null starts one; the map
    // keeps one entry per key, and a repeated key replaces the earlier value.
    kind_ = Kind::Object;
    members_[key] = std::move(value);
    return *this;
}

Json& Json::push(Json value) {
    // Likewise retags the value as an array and appends, keeping items in call order.
    kind_ = Kind::Array;
    items_.push_back(std::move(value));
    return *this;
}

namespace {
void quote_into(std::string& out, const std::string& s) {
    // Reserves for the unescaped case, quotes included; escapes grow the string further.
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // "<" and ">" are escaped so that the text can stand inside a script element.
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
                    // U+2028 and U+2029 end lines in older script parsers.
                    out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    // Skips the two continuation bytes already written out as the escape.
                    i += 2;
                } else {
                    // Every other byte, including the bytes of UTF-8 sequences, is copied
                    // unchanged.
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}
}  // namespace

std::string json_quote(const std::string& s) {
    std::string out;
    quote_into(out, s);
    return out;
}

std::string Json::dump() const {
    std::string out;
    dump_into(out);
    return out;
}

// Appends to one buffer, so that a large string is copied once.
void Json::dump_into(std::string& out) const {
    switch (kind_) {
        case Kind::Null: out += "null"; return;
        case Kind::Bool: out += bool_ ? "true" : "false"; return;
        case Kind::Number: {
            // JSON has no NaN or infinity, so those print as null.
            if (!std::isfinite(number_)) {
                out += "null";
                return;
            }
            char buf[32];
            // Whole numbers below 2^53 print without a fraction, e.g. 3.0 as 3; the rest use 17
            // significant digits, enough to read back the same double, e.g. 0.1 as
            // 0.10000000000000001.
            if (number_ == std::floor(number_) && std::fabs(number_) < 9.007199254740992e15)
                std::snprintf(buf, sizeof buf, "%.0f", number_);
            else
                std::snprintf(buf, sizeof buf, "%.17g", number_);
            out += buf;
            return;
        }
        case Kind::String: quote_into(out, string_); return;
        case Kind::Array: {
            out += '[';
            for (size_t i = 0; i < items_.size(); ++i) {
                if (i) out += ',';
                items_[i].dump_into(out);
            }
            out += ']';
            return;
        }
        case Kind::Object: {
            out += '{';
            bool first = true;
            // std::map iterates in key order, so members come out sorted by key, not in insertion
            // order.
            for (const auto& [k, v] : members_) {
                if (!first) out += ',';
                first = false;
                quote_into(out, k);
                out += ':';
                v.dump_into(out);
            }
            out += '}';
            return;
        }
    }
    // Reached only if kind_ holds none of the enumerated kinds.
    out += "null";
}

namespace {

// A cursor over s: i is the next byte, and depth is the nesting of value and skip calls, each
// raising it on entry and lowering it on success. Past 64 the parse fails instead of recursing
// further. A failed step leaves i wherever it stopped, so callers give up on any failure.
struct Parser {
    const std::string& s;
    size_t i = 0;
    int depth = 0;

    // Only the four JSON whitespace bytes count.
    void ws() { while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i; }
    bool lit(const char* word) {
        size_t n = std::char_traits<char>::length(word);
        // Matches the whole word at i; a text that ends early compares unequal.
        if (s.compare(i, n, word) != 0) return false;
        i += n;
        return true;
    }
    static void utf8(std::string& out, unsigned cp) {
        // Encodes a code point as one to four UTF-8 bytes, e.g. U+00E9 as C3 A9.
        if (cp < 0x80) out += char(cp);
        else if (cp < 0x800) { out += char(0xC0 | (cp >> 6)); out += char(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) { out += char(0xE0 | (cp >> 12)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
        else { out += char(0xF0 | (cp >> 18)); out += char(0x80 | ((cp >> 12) & 0x3F)); out += char(0x80 | ((cp >> 6) & 0x3F)); out += char(0x80 | (cp & 0x3F)); }
    }
    bool hex4(unsigned& v) {
        // Needs four bytes left; reads them as hex digits of either case, advancing i past each
        // one read.
        if (i + 4 > s.size()) return false;
        v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[i++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') v |= c - 'A' + 10;
            else return false;
        }
        return true;
    }
    bool str(std::string& out) {
        if (i >= s.size() || s[i] != '"') return false;
        ++i;
        while (i < s.size()) {
            unsigned char c = s[i++];
            if (c == '"') return true;
            // Raw control bytes are invalid inside a JSON string; bytes from 0x80 up are copied
            // without a UTF-8 check.
            if (c < 0x20) return false;
            if (c != '\\') { out += char(c); continue; }
            if (i >= s.size()) return false;
            char e = s[i++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i] == '\\' && s[i + 1] == 'u') {
                        size_t save = i;
                        i += 2;
                        unsigned lo;
                        if (hex4(lo) && lo >= 0xDC00 && lo < 0xE000) cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                        else { i = save; cp = 0xFFFD; }
                    } else if (cp >= 0xD800 && cp < 0xE000) {
                        // A lone low surrogate, or a high one not followed by an escape, also
                        // becomes U+FFFD.
                        cp = 0xFFFD;
                    }
                    utf8(out, cp);
                    break;
                }
                default: return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }
    // Steps over one value without building it.
    bool skip() {
        // Shares the depth limit with value, so nesting counts the same either way.
        if (++depth > 64) return false;
        ws();
        if (i >= s.size()) return false;
        char c = s[i];
        bool ok = true;
        if (c == 'n') ok = lit("null");
        else if (c == 't') ok = lit("true");
        else if (c == 'f') ok = lit("false");
        else if (c == '"') {
            ++i;
            ok = false;
            while (i < s.size()) {
                // Strings are scanned without decoding: a backslash just skips the next byte, so
                // an escaped quote does not end the string.
                unsigned char d = s[i++];
                if (d == '"') { ok = true; break; }
                if (d < 0x20) break;
                if (d == '\\') ++i;
            }
        } else if (c == '[' || c == '{') {
            const bool object = c == '{';
            ++i;
            ws();
            if (i < s.size() && s[i] == (object ? '}' : ']')) { ++i; }
            else {
                for (;;) {
                    ws();
                    if (object) {
                        // An object key must begin with a quote; it is stepped over like any
                        // string value.
                        if (i >= s.size() || s[i] != '"' || !skip()) return false;
                        ws();
                        if (i >= s.size() || s[i] != ':') return false;
                        ++i;
                    }
                    if (!skip()) return false;
                    ws();
                    if (i < s.size() && s[i] == ',') { ++i; continue; }
                    if (i < s.size() && s[i] == (object ? '}' : ']')) { ++i; break; }
                    return false;
                }
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // Takes as much as strtod reads as a number from here; the string's terminating null
            // bounds the scan.
            const char* start = s.c_str() + i;
            char* end = nullptr;
            std::strtod(start, &end);
            if (end == start) return false;
            i += size_t(end - start);
        } else {
            return false;
        }
        --depth;
        return ok;
    }

    bool value(Json& out) {
        if (++depth > 64) return false;
        ws();
        if (i >= s.size()) return false;
        char c = s[i];
        bool ok = true;
        // The comma operator sets out even when the word does not match; ok carries the failure.
        if (c == 'n') ok = lit("null"), out = Json();
        else if (c == 't') ok = lit("true"), out = Json(true);
        else if (c == 'f') ok = lit("false"), out = Json(false);
        else if (c == '"') { std::string v; ok = str(v); out = Json(std::move(v)); }
        else if (c == '[') {
            ++i;
            // out becomes an empty array first, so [] parses to an array rather than to null.
            out = Json::array();
            ws();
            if (i < s.size() && s[i] == ']') { ++i; }
            else {
                for (;;) {
                    Json item;
                    if (!value(item)) return false;
                    out.push(std::move(item));
                    ws();
                    if (i < s.size() && s[i] == ',') { ++i; continue; }
                    if (i < s.size() && s[i] == ']') { ++i; break; }
                    return false;
                }
            }
        } else if (c == '{') {
            ++i;
            out = Json::object();
            ws();
            if (i < s.size() && s[i] == '}') { ++i; }
            else {
                for (;;) {
                    ws();
                    std::string key;
                    if (!str(key)) return false;
                    ws();
                    if (i >= s.size() || s[i] != ':') return false;
                    ++i;
                    Json item;
                    if (!value(item)) return false;
                    // A repeated key keeps the last value, through set.
                    out.set(key, std::move(item));
                    ws();
                    if (i < s.size() && s[i] == ',') { ++i; continue; }
                    if (i < s.size() && s[i] == '}') { ++i; break; }
                    return false;
                }
            }
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const char* start = s.c_str() + i;
            char* end = nullptr;
            double v = std::strtod(start, &end);
            if (end == start) return false;
            i += size_t(end - start);
            out = Json(v);
        } else {
            return false;
        }
        --depth;
        return ok;
    }
};

}  // namespace

// Only top-level members are searched, and only the first with the name; if its value is not a
// string the answer is nothing, with no further search. Members before it must be well formed and
// comma-separated, and reaching the closing brace without a match, or an empty object, also gives
// nothing. Text after the found string is not checked. E.g. for {"id":3,"cmd":"x"} and "cmd", the
// 3 is skipped and "x" returned.
std::optional<std::string> Json::peek_member(const std::string& text, const std::string& name) {
    Parser p{text};
    p.ws();
    if (p.i >= text.size() || text[p.i] != '{') return std::nullopt;
    ++p.i;
    for (;;) {
        p.ws();
        std::string key;
        if (!p.str(key)) return std::nullopt;
        p.ws();
        if (p.i >= text.size() || text[p.i] != ':') return std::nullopt;
        ++p.i;
        p.ws();
        if (key == name) {
            std::string v;
            // The value is decoded with str, so escapes in it come out as their characters.
            if (p.i < text.size() && text[p.i] == '"' && p.str(v)) return v;
            return std::nullopt;
        }
        if (!p.skip()) return std::nullopt;
        p.ws();
        if (p.i < text.size() && text[p.i] == ',') { ++p.i; continue; }
        // Either the object closed or the text is malformed; both end the search without a match.
        return std::nullopt;
    }
}

std::optional<Json> Json::parse(const std::string& text) {
    Parser p{text};
    Json out;
    if (!p.value(out)) return std::nullopt;
    p.ws();
    // Trailing whitespace is allowed; any other byte after the value rejects the whole text, e.g.
    // "1 2".
    if (p.i != text.size()) return std::nullopt;
    return out;
}

}  // namespace quorvel
