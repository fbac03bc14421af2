// The grant of page operations and command admission. Built once at start-up, read-only after.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class OriginKind { Local, Remote };

struct GrantEntry {
    OriginKind origin = OriginKind::Local;
    std::string remote_url_pattern;            // only for Remote entries (glob over the address)
    std::vector<std::string> window_patterns;  // globs over the calling window's label
    std::vector<std::string> webview_patterns; // globs over the calling web view's label
    std::optional<int> scope;                  // key into PageGrant::operation_scopes
};

struct ScopeEntry {
    std::string path;  // a path pattern; may begin with "$HOME"
};

struct FileScope {
    std::vector<ScopeEntry> allow;
    std::vector<ScopeEntry> deny;
};

struct PageGrant {
    std::map<std::string, std::vector<GrantEntry>> allowed;  // operation key -> entries
    std::map<std::string, std::vector<GrantEntry>> denied;
    std::map<int, FileScope> operation_scopes;
    std::map<std::string, FileScope> module_scopes;  // module name -> scope
    bool own_commands = false;  // whether calls naming no module are held against the grant

    size_t operation_count() const { return allowed.size(); }
};

// An operation key joins a module and one of its operations: "dialog|save".
std::string operation_key(std::string_view module, std::string_view operation);
// Splits "module|operation"; nothing when the text names no module.
std::optional<std::pair<std::string, std::string>> split_operation_key(std::string_view key);

// The program's grant: the operations of the host's table (framework/operations.h), for local
// content in the window "main", and the file module's scope with its deny patterns.
PageGrant build_page_grant();

// The deny patterns of the file module, in order.
const std::vector<std::string>& file_deny_patterns();

struct CallOrigin {
    std::string window_label;
    std::string webview_label;
    std::string url;  // the calling page's address
    uint64_t document = 0;  // which document of the web view called (a new load counts up)
};

struct Admission {
    bool admitted = false;
    std::vector<const GrantEntry*> entries;
    std::string error;  // why the call was refused
};

// Whether `url` lies on `origin` (scheme, "://" and host; no port, exact letters).
bool is_local_url(std::string_view url, std::string_view origin);

// Holds one call against the grant (the invoke key has been checked before).
Admission admit(const PageGrant& grant, std::string_view key, const CallOrigin& caller, std::string_view local_origin);

// "*" any run of characters, "?" one character; the whole text must match.
bool glob_match_label(std::string_view pattern, std::string_view text);

}  // namespace quorvel
