#include "plugins/path_scope.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "assets/serve.h"

namespace quorvel {

namespace {

// On this system only "/" separates the folders of a path; "\\" is an ordinary character of a
// name. Patterns (ours) may use either, and the deny patterns are also tried with "\\" taken as a
// separator, which can only refuse more.
std::vector<std::string> split_components(std::string_view path, bool backslash_separates = false) {
    std::vector<std::string> out;
    const char* separators = backslash_separates ? "/\\" : "/";
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find_first_of(separators, i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view part = path.substr(i, j - i);
        if (!part.empty() && part != ".") out.emplace_back(part);
        i = j + 1;
    }
    return out;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// One component against one glob component ("*" and "?" only; no separators inside).
bool match_component(std::string_view p, std::string_view t) {
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(t[ti]))) { ++pi; ++ti; }
        else if (pi < p.size() && p[pi] == '*') { star = pi++; mark = ti; }
        else if (star != std::string_view::npos) { pi = star + 1; ti = ++mark; }
        else return false;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool is_absolute(std::string_view p) { return !p.empty() && p[0] == '/'; }

}  // namespace

std::string normalize_path(std::string_view path) {
    std::string out;
    for (const auto& c : split_components(path)) out += "/" + c;
    if (out.empty()) return is_absolute(path) ? "/" : "";
    return is_absolute(path) ? out : out.substr(1);
}

PathPattern PathPattern::compile(std::string_view pattern, std::string_view home) {
    PathPattern p;
    std::string_view rest = pattern;
    if (rest.substr(0, 5) == "$HOME") {
        for (auto& c : split_components(home)) p.parts_.push_back({c, true, false});
        rest.remove_prefix(5);
    }
    for (auto& c : split_components(rest, true)) p.parts_.push_back({c, false, c == "**"});
    return p;
}

bool PathPattern::matches(std::string_view path) const {
    if (!is_absolute(path)) return false;
    std::vector<std::string> t = split_components(path, true);
    // Backtracking over "**" components; patterns are short.
    std::vector<size_t> star_p, star_t;
    size_t pi = 0, ti = 0;
    auto component_ok = [&](const Component& c, const std::string& text) {
        if (c.literal) return iequal(c.text, text);
        return match_component(c.text, text);
    };
    size_t last_star = SIZE_MAX, last_mark = 0;
    while (ti < t.size()) {
        if (pi < parts_.size() && parts_[pi].globstar) { last_star = pi++; last_mark = ti; continue; }
        if (pi < parts_.size() && component_ok(parts_[pi], t[ti])) { ++pi; ++ti; continue; }
        if (last_star != SIZE_MAX) { pi = last_star + 1; ti = ++last_mark; continue; }
        return false;
    }
    while (pi < parts_.size() && parts_[pi].globstar) ++pi;
    return pi == parts_.size();
}

std::optional<std::string> requested_path(std::string_view text, std::string* error) {
    auto refuse = [&](std::string why) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string path;
    size_t colon = text.find(':');
    bool is_address = false;
    if (colon != std::string_view::npos && colon > 1) {
        is_address = std::isalpha(static_cast<unsigned char>(text[0]));
        for (size_t i = 1; i < colon && is_address; ++i) {
            char c = text[i];
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) is_address = false;
        }
    }
    if (is_address) {
        std::string scheme(text.substr(0, colon));
        for (auto& c : scheme) c = lower(c);
        if (scheme != "file") return refuse("only file addresses name files: " + std::string(text));
        std::string_view rest = text.substr(colon + 1);
        if (rest.substr(0, 2) != "//") return refuse("invalid file address: " + std::string(text));
        rest.remove_prefix(2);
        size_t slash = rest.find('/');
        std::string_view host = slash == std::string_view::npos ? rest : rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return refuse("file address on another host: " + std::string(text));
        if (slash == std::string_view::npos) return refuse("invalid file address: " + std::string(text));
        std::string_view p = rest.substr(slash);
        size_t cut = p.find_first_of("?#");
        if (cut != std::string_view::npos) p = p.substr(0, cut);
        path = percent_decode_bytes(p);
    } else {
        path = std::string(text);
    }
    if (path.find('\0') != std::string::npos) return refuse("invalid path");
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find_first_of("/\\", i);
        if (j == std::string::npos) j = path.size();
        if (path.compare(i, j - i, "..") == 0 && j - i == 2) return refuse("path with a parent-folder component: " + path);
        i = j + 1;
    }
    if (!is_absolute(path)) return refuse("path is not absolute: " + path);
    return path;
}

std::string file_uri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (c == '/' || std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

std::string path_for_page(const std::string& path) { return utf8_valid(path) ? path : file_uri(path); }

namespace {

std::optional<std::string> canonical(const std::string& path) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

std::string parent_of(const std::string& normalized) {
    size_t slash = normalized.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : normalized.substr(0, slash);
}

}  // namespace

std::optional<std::string> prepared_path(const std::string& input) {
    std::string path = normalize_path(input);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buf[PATH_MAX];
        ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) return std::nullopt;
        std::string target(buf, size_t(n));
        path = normalize_path(is_absolute(target) ? target : parent_of(path) + "/" + target);
        if (lstat(path.c_str(), &st) != 0) {
            // A dangling link: its target folder decides below.
        }
    }
    if (lstat(path.c_str(), &st) == 0) return canonical(path);
    // A new file: the folder that would hold it is resolved, so that a link in its leading
    // part cannot carry the write into a refused location.
    std::string parent = parent_of(path);
    std::string name = path.substr(path.rfind('/') + 1);
    auto dir = canonical(parent);
    if (!dir) return path;  // nothing of it exists; used unchanged
    return (*dir == "/" ? "" : *dir) + "/" + name;
}

void PickedFileScope::add_file(const std::string& path) {
    // The pick is resolved once, now: later requests use this form, opened without following
    // links, so a folder swapped for a link afterwards cannot redirect them.
    const std::string plain = normalize_path(path);
    const auto prepared = prepared_path(path);
    const std::string resolved = prepared ? *prepared : plain;
    std::lock_guard<std::mutex> lock(mutex_);
    files_.emplace(plain, resolved);
    files_.emplace(resolved, resolved);
}

void PickedFileScope::add_folder(const std::string& path, bool recursive) {
    const std::string plain = normalize_path(path);
    const std::string resolved = canonical(plain).value_or(plain);
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.push_back({plain, resolved, recursive});
}

namespace {

// The part of `path` below `folder` (compared exactly, component by component): one entry, or
// any depth with `recursive`; nothing when `path` does not lie there.
std::optional<std::string> below(const std::string& path, const std::string& folder, bool recursive) {
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string rest = path.substr(prefix.size());
    if (!recursive && rest.find('/') != std::string::npos) return std::nullopt;
    return rest;
}

}  // namespace

std::optional<std::string> PickedFileScope::resolve(const std::vector<std::string>& forms) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& f : forms)
        if (auto it = files_.find(f); it != files_.end()) return it->second;
    // A path in a picked folder is used through the folder as resolved at the pick.
    for (const auto& f : forms) {
        for (const auto& d : folders_) {
            const std::string base = d.resolved == "/" ? "" : d.resolved;
            if (auto rest = below(f, d.picked, d.recursive)) return base + "/" + *rest;
            if (auto rest = below(f, d.resolved, d.recursive)) return base + "/" + *rest;
        }
    }
    return std::nullopt;
}


size_t PickedFileScope::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> distinct;
    for (const auto& [form, resolved] : files_) distinct.insert(resolved);
    return distinct.size() + folders_.size();
}

PathTest::PathTest(const std::vector<std::string>& deny_patterns, const std::string& home) {
    // The home folder as given and in its canonical form, so that a pattern matches a path
    // whether or not either of them has its links resolved.
    std::vector<std::string> homes = {normalize_path(home)};
    if (auto c = canonical(home); c && *c != homes[0]) homes.push_back(*c);
    for (const auto& h : homes) {
        for (const auto& p : deny_patterns) deny_.push_back(PathPattern::compile(p, h));
    }
}

PathTest::Result PathTest::check(std::string_view requested, const PickedFileScope& picks) const {
    Result r;
    std::string why;
    auto path = requested_path(requested, &why);
    if (!path) {
        r.error = why;
        return r;
    }
    std::string plain = normalize_path(*path);
    auto prepared = prepared_path(*path);
    std::vector<std::string> forms = {plain};
    if (prepared && *prepared != plain) forms.push_back(*prepared);
    auto forbidden = [&]() { r.error = "forbidden path: " + std::string(requested); return r; };

    // Deny always wins, in any of the path's forms.
    for (const auto& f : forms)
        for (const auto& p : deny_)
            if (p.matches(f)) return forbidden();
    // A path whose links cannot be read is never allowed.
    if (!prepared) return forbidden();
    std::optional<std::string> use = picks.resolve(forms);
    if (!use) return forbidden();
    for (const auto& p : deny_)
        if (p.matches(*use)) return forbidden();
    r.allowed = true;
    r.path = *use;
    return r;
}

}  // namespace quorvel
