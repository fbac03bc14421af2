// The grant of page operations: which calls the page may make, and from where. Built once at
// start-up, read-only after.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Exactly the operations of the host's table (framework/operations.h), for content of the host's
// own origin in its one window.
struct PageGrant {
    std::set<std::string> operations;  // operation keys
    std::string window;                // the label of the window whose content may call

    size_t operation_count() const { return operations.size(); }
};

// An operation key joins a module and one of its operations: "dialog|save".
std::string operation_key(std::string_view module, std::string_view operation);
// Splits "module|operation"; nothing when the text names no module.
std::optional<std::pair<std::string, std::string>> split_operation_key(std::string_view key);

// The program's grant: the host's table, for local content in the window "main".
PageGrant build_page_grant();

// The paths the file module refuses whatever the user picked, as patterns (plugins/path_scope.h).
const std::vector<std::string>& file_deny_patterns();

struct CallOrigin {
    std::string window_label;
    std::string webview_label;
    std::string url;  // the calling page's address
    uint64_t document = 0;  // which document of the web view called (a new load counts up)
};

struct Admission {
    bool admitted = false;
    std::string error;  // why the call was refused
};

// Whether `url` lies on `origin` (scheme, "://" and host; no port, exact letters).
bool is_local_url(std::string_view url, std::string_view origin);

// Holds one call against the grant (the invoke key has been checked before): an operation of the
// grant, from its window, from a document of `local_origin`.
Admission admit(const PageGrant& grant, std::string_view key, const CallOrigin& caller, std::string_view local_origin);

}  // namespace quorvel
