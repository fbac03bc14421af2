// The native menu bar and the forwarding of its clicks to the page as the event "menu".
#pragma once
#include <string_view>

#include "framework/app.h"

namespace quorvel {

// Builds the menu bar from the page's command declarations (the commands.json that the page's
// build writes from its command table and menu layout, embedded at build time) and forwards its
// clicks.
void setup_native_menu(App& app);
// The menu bar that `declarations` (the JSON text of that commands.json) lays out: its menus in
// order, each item a separator ("-"), one of the toolkit's standard items ("close-window", "quit",
// "cut", "copy", "paste", "select-all", "about") or a declared command, with the id, label and accelerator it
// declares for the menu; an item marked "beforePage" takes its key before the page sees it (for
// a key the engine's own editing bindings would take, such as Ctrl+/ for Select All), and one
// marked "check" is a check item (a toggle, whose tick the page gives as its menu opens). Throws
// HostError when the declarations do not lay out a menu bar.
MenuHandle declared_menu_bar(App& app, std::string_view declarations);
MenuHandle menu_item(App& app, const std::string& id, const std::string& label, const std::string& accelerator);
void forward_menu_event(App& app, MenuEvent event);

}  // namespace quorvel
