#include "menu.h"

#include <cstdio>
#include <cstdlib>

#include "framework/json.h"

namespace quorvel {

MenuHandle menu_item(App& app, const std::string& id, const std::string& label, const std::string& accelerator) {
    try {
        return app.create_item(id, label, true, accelerator);
    } catch (const std::exception& e) {
        // An own item the host refuses ends the program.
        std::fprintf(stderr, "quorvel: cannot create the menu item \"%s\": %s\n", id.c_str(), e.what());
        std::fflush(stderr);
        std::exit(101);
    }
}

void setup_native_menu(App& app) {
    using K = MenuNode::Kind;
    // The engine's editing keys read Ctrl+/ as Select All, which would select the whole page's
    // text instead of opening the list: this shortcut goes to the menu first.
    MenuHandle shortcuts = menu_item(app, "shortcuts", "Keyboard Shortcuts", "CmdOrCtrl+/");
    shortcuts->before_page = true;
    auto file = app.create_submenu("File", true, {
        menu_item(app, "new", "New Session", "CmdOrCtrl+N"),
        menu_item(app, "open", "Open\u2026", "CmdOrCtrl+O"),
        menu_item(app, "open-table", "Open a Spreadsheet or CSV Input List\u2026", "CmdOrCtrl+Shift+O"),
        app.create_separator(),
        menu_item(app, "save", "Save App File\u2026", "CmdOrCtrl+S"),
        menu_item(app, "backup", "Save Data Backup (.json)\u2026", "CmdOrCtrl+Shift+S"),
        menu_item(app, "input-list-xlsx", "Save Input List (.xlsx)\u2026", "CmdOrCtrl+Shift+E"),
        app.create_separator(),
        menu_item(app, "print", "Print\u2026", "CmdOrCtrl+P"),
        app.create_separator(),
        app.create_predefined(K::CloseWindow),
    });
    auto edit = app.create_submenu("Edit", true, {
        menu_item(app, "undo", "Undo", "CmdOrCtrl+Z"),
        menu_item(app, "redo", "Redo", "CmdOrCtrl+Shift+Z"),
        app.create_separator(),
        app.create_predefined(K::Cut),
        app.create_predefined(K::Copy),
        app.create_predefined(K::Paste),
        app.create_predefined(K::SelectAll),
    });
    auto tools = app.create_submenu("Tools", true, {
        menu_item(app, "templates", "Templates\u2026", "CmdOrCtrl+T"),
        menu_item(app, "ai", "AI Import\u2026", "CmdOrCtrl+I"),
        app.create_separator(),
        menu_item(app, "settings", "Settings\u2026", "CmdOrCtrl+,"),
        shortcuts,
    });
    auto bar = app.create_menu({file, edit, tools});
    app.set_app_menu(bar);  // no earlier application menu exists
    app.on_menu_event(forward_menu_event);
}

void forward_menu_event(App& app, MenuEvent event) {
    std::string id = std::move(event.id);
    const std::string name = "menu";
    if (!valid_event_name(name)) return;
    std::string error;
    app.emit(name, json_quote(id), &error);  // fire and forget
}

}  // namespace quorvel
