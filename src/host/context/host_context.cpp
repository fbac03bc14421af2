#include "context/host_context.h"

#include <limits.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "assets/library_files.h"
#include "embedded/embedded.h"
#include "plugins/path_scope.h"

namespace quorvel {

namespace {
std::string escape_dots(const std::string& host) {
    std::string out;
    for (char c : host) {
        if (c == '.') out += "\\.";
        else out += c;
    }
    return out;
}
}  // namespace

std::string opener_pattern() {
    return "https://([a-z0-9-]+\\.)*(" + escape_dots(hosts::kProductSite) + "|" + escape_dots(hosts::kMakerSite) +
           ")(/.*)?";
}

SemVer parse_semver(const std::string& text) {
    auto fail = [&]() -> SemVer { throw std::invalid_argument("invalid version text \"" + text + "\""); };
    SemVer v;
    size_t i = 0;
    auto number = [&](uint64_t& out) {
        size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i == start || i - start > 18 || (i - start > 1 && text[start] == '0')) return false;
        out = std::stoull(text.substr(start, i - start));
        return true;
    };
    auto ident_list = [&](std::string& out, bool numeric_rule) {
        size_t start = i;
        for (;;) {
            size_t part = i;
            bool digits_only = true;
            while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-')) {
                if (!std::isdigit(static_cast<unsigned char>(text[i]))) digits_only = false;
                ++i;
            }
            if (i == part) return false;
            if (numeric_rule && digits_only && i - part > 1 && text[part] == '0') return false;
            if (i < text.size() && text[i] == '.') { ++i; continue; }
            break;
        }
        out = text.substr(start, i - start);
        return true;
    };
    if (!number(v.major) || i >= text.size() || text[i++] != '.') return fail();
    if (!number(v.minor) || i >= text.size() || text[i++] != '.') return fail();
    if (!number(v.patch)) return fail();
    if (i < text.size() && text[i] == '-') { ++i; if (!ident_list(v.pre, true)) return fail(); }
    if (i < text.size() && text[i] == '+') { ++i; if (!ident_list(v.build, false)) return fail(); }
    if (i != text.size()) return fail();
    return v;
}

HostConfig build_host_config() {
    HostConfig c;
    // 1. identity
    c.product_name = "Quorvel";
    c.version = QUORVEL_VERSION;  // the project version, from CMake
    c.release_date = QUORVEL_RELEASE_DATE;
    c.identifier = "com.velmarsund.quorvel";
    // 2. the window "main"
    WindowSettings w;
    w.label = "main";
    w.title = c.product_name;
    c.windows.push_back(w);
    // 3. security
    c.security.csp = content_security_policy();
    // 4. the opener's open pattern
    c.opener_pattern = opener_pattern();
    c.global_script_object = true;
    return c;
}

std::string data_folder(const std::string& identifier, const std::string& xdg_data_home, const std::string& home) {
    const std::string base = xdg_data_home.empty() ? home + "/.local/share" : xdg_data_home;
    return base + "/" + identifier;
}

namespace {
// The folder's canonical form when it exists, else its normalised text.
std::string comparable_folder(const std::string& path) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf)) return buf;
    return normalize_path(path);
}
}  // namespace

std::string instance_id(const std::string& identifier, const std::string& folder, const std::string& home) {
    const std::string mine = comparable_folder(folder);
    if (mine == comparable_folder(data_folder(identifier, "", home))) return identifier;
    // FNV-1a over the folder's path; an element of an application id may not start with a digit.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : mine) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".d%016llx", static_cast<unsigned long long>(h));
    return identifier + suffix;
}

namespace {
// The folder of the library files: QUORVEL_LIBRARY_DIR_FROM_BIN from the program's own folder.
std::string library_folder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (program.parent_path() / QUORVEL_LIBRARY_DIR_FROM_BIN).lexically_normal().string();
}
}  // namespace

HostContext build_host_context(AssetTable table) {
    HostContext ctx;
    ctx.config = build_host_config();
    ctx.assets = std::make_unique<LibraryFiles>(std::make_unique<AssetTable>(std::move(table)), library_folder());
    auto icon = embedded::window_icon_png();
    if (!icon.empty()) ctx.default_window_icon = WindowIcon{std::vector<uint8_t>(icon.begin(), icon.end())};
    ctx.product.name = ctx.config.product_name;
    ctx.product.version = parse_semver(ctx.config.version);
    ctx.product.description = "Quorvel \u2014 3D orchestral mic plotting";
    ctx.product.package_name = "quorvel";
    ctx.grant = build_page_grant();
    ctx.scripts = HostScripts{std::string(embedded::script("core.js")), std::string(embedded::script("dialog.js")),
                              std::string(embedded::script("fs.js")), std::string(embedded::script("opener.js"))};
    return ctx;
}

}  // namespace quorvel
