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
    grant.window = "main";
    // Exactly the operations the host carries out.
    for (const auto& op : host_operations()) grant.operations.insert(operation_key(op.module, op.operation));
    return grant;
}

bool is_local_url(std::string_view url, std::string_view origin) {
    if (url.size() < origin.size() || url.substr(0, origin.size()) != origin) return false;
    if (url.size() == origin.size()) return true;
    char next = url[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

Admission admit(const PageGrant& grant, std::string_view key, const CallOrigin& caller, std::string_view local_origin) {
    Admission a;
    const bool local = is_local_url(caller.url, local_origin);
    if (!split_operation_key(key)) {
        // A command of the host's own: there are none.
        a.error = local ? "command " + std::string(key) + " not found"
                        : "command " + std::string(key) + " not allowed from this origin";
        return a;
    }
    const std::string k(key);
    if (!local || caller.window_label != grant.window || !grant.operations.count(k)) {
        a.error = k + " not allowed";
        return a;
    }
    a.admitted = true;
    return a;
}

}  // namespace quorvel
