// The host context: everything the host needs to run, built once on the context thread and
// read-only afterwards.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "context/grant.h"

namespace quorvel {

// Host names behind the roles that the policy and the opener pattern name. Chosen once here.
namespace hosts {
inline constexpr const char* kScheme = "quorvel";
inline constexpr const char* kOrigin = "quorvel://localhost";      // the page's origin
inline constexpr const char* kModelApi = "api.anthropic.com";
inline constexpr const char* kRelay = "relay.velmarsund.com";
inline constexpr const char* kProductSite = "quorvel.app";
inline constexpr const char* kMakerSite = "velmarsund.com";
}  // namespace hosts

struct Rgba {
    uint8_t r, g, b, a;
};

// What the window is made with (framework/gtk/window.cpp reads every member).
struct WindowSettings {
    std::string label = "main";
    std::string title;
    int width = 1320, height = 860;
    int min_width = 900, min_height = 600;
    bool center = true;
    bool resizable = true, closable = true, decorated = true, focusable = true;
    bool always_on_top = false, skip_taskbar = false;
    bool dark_theme = true;
    Rgba background{10, 12, 15, 255};
    bool javascript_disabled = false;
};

struct SecuritySettings {
    std::string csp;
};

struct HostConfig {
    std::string product_name;
    std::string version;
    std::string release_date;  // YYYY-MM-DD
    std::string identifier;
    std::vector<WindowSettings> windows;
    SecuritySettings security;
    bool global_script_object = true;
    std::string opener_pattern;
};

struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::string pre, build;
};
// Strict semantic version; throws std::invalid_argument when the text does not parse.
SemVer parse_semver(const std::string& text);

struct ProductInfo {
    std::string name;
    SemVer version;
    std::string description;
    std::string package_name;
};

// The default window icon as encoded image bytes; the toolkit back end decodes it.
struct WindowIcon {
    std::vector<uint8_t> png;
};

struct HostScripts {
    std::string core, dialog, fs, opener;  // the global script object, in this order
};

struct HostContext {
    HostConfig config;
    ProductInfo product;
    std::optional<WindowIcon> default_window_icon;
    PageGrant grant;
    std::unique_ptr<AssetSource> assets;
    HostScripts scripts;
};

std::string content_security_policy();
std::string opener_pattern();
HostConfig build_host_config();

// The folder that holds the page's data (its local storage above all): $XDG_DATA_HOME, else
// ~/.local/share, joined with the identifier. An empty `xdg_data_home` counts as unset.
std::string data_folder(const std::string& identifier, const std::string& xdg_data_home, const std::string& home);

// The id under which the running program is found by a second start (which hands its files over
// and ends). One data folder, one program: the default folder gives the identifier itself; any
// other folder (another $XDG_DATA_HOME, as the tests use) gives the identifier with a suffix drawn
// from that folder, so that programs keeping their data apart are never merged. Folders compare
// with their links resolved where they exist.
std::string instance_id(const std::string& identifier, const std::string& data_folder, const std::string& home);

// Called once, on the context thread.
HostContext build_host_context(AssetTable table);

}  // namespace quorvel
