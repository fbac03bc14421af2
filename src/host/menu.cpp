#include "menu.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include "embedded/embedded.h"
#include "framework/json.h"

namespace quorvel {

namespace {

// The toolkit's own items, by the names the declarations give them.
const std::map<std::string, MenuNode::Kind> kStandardItems = {
    {"close-window", MenuNode::Kind::CloseWindow}, {"cut", MenuNode::Kind::Cut},
    {"copy", MenuNode::Kind::Copy},                {"paste", MenuNode::Kind::Paste},
    {"select-all", MenuNode::Kind::SelectAll},     {"quit", MenuNode::Kind::Quit},
    {"about", MenuNode::Kind::About},
};

HostError declaration_fault(const std::string& what) { return HostError("the command declarations: " + what); }

// Member `key` of `object`, a text that is not empty.
const std::string& text_of(const Json& object, const std::string& key, const std::string& where) {
    const Json& v = object[key];
    if (!v.is_string() || v.as_string().empty()) throw declaration_fault(where + " has no " + key);
    return v.as_string();
}

}  // namespace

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

MenuHandle declared_menu_bar(App& app, std::string_view declarations) {
    std::optional<Json> decl = Json::parse(std::string(declarations));
    if (!decl || !decl->is_object()) throw declaration_fault("not a JSON object");
    std::map<std::string, const Json*> commands;
    for (const Json& c : (*decl)["commands"].items())
        if (c["id"].is_string()) commands[c["id"].as_string()] = &c;

    std::vector<MenuHandle> submenus;
    for (const Json& menu : (*decl)["menuBar"].items()) {
        const std::string& title = text_of(menu, "title", "a menu");
        if (!menu["items"].is_array()) throw declaration_fault("menu " + title + " has no items");
        std::vector<MenuHandle> entries;
        for (const Json& item : menu["items"].items()) {
            const std::string& name = item.as_string();
            auto standard = kStandardItems.find(name);
            if (name == "-") {
                entries.push_back(app.create_separator());
            } else if (standard != kStandardItems.end()) {
                entries.push_back(app.create_predefined(standard->second));
            } else {
                auto c = commands.find(name);
                if (c == commands.end() || !(*c->second)["menu"].is_object())
                    throw declaration_fault("menu " + title + " holds \"" + name + "\", which no command puts in the menu");
                const Json& command = *c->second;
                const Json& own = command["menu"];
                MenuHandle entry = menu_item(app, text_of(own, "id", "command " + name), text_of(command, "label", "command " + name),
                                             text_of(own, "accelerator", "command " + name));
                entry->before_page = own["beforePage"].as_bool();
                entry->check = own["check"].as_bool();
                entries.push_back(std::move(entry));
            }
        }
        submenus.push_back(app.create_submenu(title, true, std::move(entries)));
    }
    if (submenus.empty()) throw declaration_fault("no menu bar");
    return app.create_menu(std::move(submenus));
}

void setup_native_menu(App& app) {
    app.set_app_menu(declared_menu_bar(app, embedded::command_declarations()));  // no earlier application menu exists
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
