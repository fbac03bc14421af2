#include "context/grant.h"

#include "framework/operations.h"

namespace quorvel {

std::string operation_key(std::string_view module, std::string_view operation) {
    return std::string(module) + "|" + std::string(operation);
}

std::optional<std::pair<std::string, std::string>> split_operation_key(std::string_view key) {
    size_t bar = key.find('|');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 >= key.size()) return std::nullopt;
    if (key.find('|', bar + 1) != std::string_view::npos) return std::nullopt;
    return std::make_pair(std::string(key.substr(0, bar)), std::string(key.substr(bar + 1)));
}

// The hidden files and folders of the home folder: settings, keys and what runs at log-in or
// with every shell (~/.config, ~/.ssh, ~/.bashrc, ~/.local/share/applications …).
const std::vector<std::string>& file_deny_patterns() {
    static const std::vector<std::string> patterns = {
        "$HOME/.*",
        "$HOME/.*/**",
    };
    return patterns;
}

PageGrant build_page_grant() {
    PageGrant grant;
    GrantEntry main_local;
    main_local.origin = OriginKind::Local;
    main_local.window_patterns = {"main"};
    // Exactly the operations the host carries out.
    for (const auto& op : host_operations()) grant.allowed[operation_key(op.module, op.operation)].push_back(main_local);

    FileScope fs_scope;
    for (const auto& p : file_deny_patterns()) fs_scope.deny.push_back({p});
    grant.module_scopes["fs"] = fs_scope;
    return grant;
}

bool glob_match_label(std::string_view p, std::string_view t) {
    size_t pi = 0, ti = 0, star = std::string_view::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == '?' || p[pi] == t[ti])) { ++pi; ++ti; }
        else if (pi < p.size() && p[pi] == '*') { star = pi++; mark = ti; }
        else if (star != std::string_view::npos) { pi = star + 1; ti = ++mark; }
        else return false;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

bool is_local_url(std::string_view url, std::string_view origin) {
    if (url.size() < origin.size() || url.substr(0, origin.size()) != origin) return false;
    if (url.size() == origin.size()) return true;
    char next = url[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

namespace {

bool entry_applies(const GrantEntry& e, bool local, const CallOrigin& caller) {
    if (local != (e.origin == OriginKind::Local)) return false;
    if (!local && !glob_match_label(e.remote_url_pattern, caller.url)) return false;
    for (const auto& p : e.webview_patterns)
        if (glob_match_label(p, caller.webview_label)) return true;
    for (const auto& p : e.window_patterns)
        if (glob_match_label(p, caller.window_label)) return true;
    return false;
}

}  // namespace

Admission admit(const PageGrant& grant, std::string_view key, const CallOrigin& caller, std::string_view local_origin) {
    Admission a;
    const bool local = is_local_url(caller.url, local_origin);
    if (!split_operation_key(key)) {
        // A command of the host's own: there are none.
        a.error = local ? "command " + std::string(key) + " not found"
                        : "command " + std::string(key) + " not allowed from this origin";
        return a;
    }
    std::string k(key);
    if (auto it = grant.denied.find(k); it != grant.denied.end()) {
        for (const auto& e : it->second) {
            if ((e.origin == OriginKind::Local) == local) {
                a.error = k + " denied";
                return a;
            }
        }
    }
    if (auto it = grant.allowed.find(k); it != grant.allowed.end()) {
        for (const auto& e : it->second)
            if (entry_applies(e, local, caller)) a.entries.push_back(&e);
    }
    if (a.entries.empty()) {
        a.error = k + " not allowed";
        return a;
    }
    a.admitted = true;
    return a;
}

}  // namespace quorvel
