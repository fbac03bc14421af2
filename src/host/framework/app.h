// The running application as the setup hook and the menu forwarder see it: menus and events.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {

// A fatal error of the host framework.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MenuNode {
    enum class Kind { Item, Separator, CloseWindow, Quit, Cut, Copy, Paste, SelectAll, About, Submenu, Bar };
    Kind kind = Kind::Item;
    std::string id;           // own items
    std::string label;        // own items and submenus (predefined items: the standard label)
    std::string accelerator;  // own items, in "CmdOrCtrl+Shift+S" notation
    bool enabled = true;
    // The window takes the item's accelerator before the page sees the key (for a key that the
    // engine's own editing bindings would otherwise take).
    bool before_page = false;
    // A check item: a toggle that shows a tick while what it toggles is on (the page says which).
    bool check = false;
    std::vector<std::shared_ptr<MenuNode>> entries;
};
using MenuHandle = std::shared_ptr<MenuNode>;

struct MenuEvent {
    std::string id;
};

// A parsed accelerator: modifiers and one key name ("N", ",", "/", "F4").
struct Accelerator {
    bool ctrl = false, shift = false, alt = false, super = false;
    std::string key;
};
// Nothing when the text cannot be read (the item is then made without a shortcut).
std::optional<Accelerator> parse_accelerator(const std::string& text);
// "Ctrl+Shift+S" as the menu shows it.
std::string accelerator_label(const Accelerator& a);

// The labels of one menu's entries (or of the bar's menus) with an access key each, as the
// toolkit writes them ("_File"): a label `fixed` already names its own ("Cu_t"); each other gets
// the first letter of one of its words that no label before it took, else any such letter of it,
// else none, and its own underscores are kept as text ("__").
std::vector<std::string> with_access_keys(const std::vector<std::string>& labels, const std::vector<bool>& fixed);

// Whether an event name is acceptable: letters and digits of any script, "-", "/", ":", "_".
bool valid_event_name(const std::string& name);

class App {
public:
    virtual ~App() = default;

    virtual MenuHandle create_item(const std::string& id, const std::string& label, bool enabled,
                                   const std::string& accelerator);
    virtual MenuHandle create_separator();
    virtual MenuHandle create_predefined(MenuNode::Kind kind);
    virtual MenuHandle create_submenu(const std::string& title, bool enabled, std::vector<MenuHandle> entries);
    virtual MenuHandle create_menu(std::vector<MenuHandle> submenus);
    // Shows the bar on every window without a menu of its own; returns the previous one.
    virtual std::optional<MenuHandle> set_app_menu(MenuHandle bar) = 0;
    virtual void on_menu_event(std::function<void(App&, MenuEvent)> handler) = 0;
    // Emits an event to every page; false with `error` when it cannot be sent.
    virtual bool emit(const std::string& event, const std::string& payload_json, std::string* error) = 0;
};

}  // namespace quorvel
