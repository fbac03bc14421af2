// The menu bar the setup hook describes, its keys and its items' states as the page gives them,
// and Help ▸ About.
#include <algorithm>

#include "embedded/embedded.h"
#include "framework/gtk/gtk_host.h"
#include "framework/json.h"

namespace quorvel {

// --- menus ----------------------------------------------------------------------------------

// The labels of `entries` with their access keys (Alt+F opens File; a letter picks an item of an
// open menu).
static std::vector<std::string> access_labels(const std::vector<MenuHandle>& entries) {
    std::vector<std::string> labels;
    std::vector<bool> fixed;
    for (const auto& e : entries) {
        labels.push_back(e->label);
        // The toolkit's own items name their keys; a separator has none.
        fixed.push_back(e->kind != MenuNode::Kind::Item && e->kind != MenuNode::Kind::Submenu);
    }
    return with_access_keys(labels, fixed);
}

GtkWidget* GtkHost::build_menu(const MenuNode& node, const std::string& label) {
    using K = MenuNode::Kind;
    switch (node.kind) {
        case K::Separator: return gtk_separator_menu_item_new();
        case K::Submenu: {
            GtkWidget* item = gtk_menu_item_new_with_mnemonic(label.c_str());
            GtkWidget* menu = gtk_menu_new();
            gtk_menu_set_accel_group(GTK_MENU(menu), accel_);
            // An open menu shows which of its items can act now; a closed one leaves every key
            // to the page, which asks the same question when a key comes.
            g_signal_connect(menu, "show", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                 guarded("menu", [self] { static_cast<GtkHost*>(self)->ask_menu_states(); });
                             }),
                             this);
            g_signal_connect(menu, "hide", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                                 guarded("menu", [self] {
                                     for (auto& [id, widget] : static_cast<GtkHost*>(self)->menu_items_)
                                         gtk_widget_set_sensitive(widget, TRUE);
                                 });
                             }),
                             this);
            const std::vector<std::string> labels = access_labels(node.entries);
            for (size_t i = 0; i < node.entries.size(); ++i)
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_menu(*node.entries[i], labels[i]));
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
            gtk_widget_set_sensitive(item, node.enabled);
            return item;
        }
        default: break;
    }
    const bool own = node.kind == K::Item;
    GtkWidget* item = own && node.check ? gtk_check_menu_item_new_with_mnemonic(label.c_str())
                                        : gtk_menu_item_new_with_mnemonic(label.c_str());
    gtk_widget_set_sensitive(item, node.enabled);
    if (own) menu_items_[node.id] = item;
    if (auto acc = parse_accelerator(node.accelerator)) {
        guint key = acc->key.size() == 1 ? gdk_unicode_to_keyval(gunichar(g_ascii_tolower(acc->key[0])))
                                         : gdk_keyval_from_name(acc->key.c_str());
        GdkModifierType mods = GdkModifierType((acc->ctrl ? GDK_CONTROL_MASK : 0) | (acc->shift ? GDK_SHIFT_MASK : 0) |
                                               (acc->alt ? GDK_MOD1_MASK : 0) | (acc->super ? GDK_SUPER_MASK : 0));
        if (key != GDK_KEY_VoidSymbol && key != 0 && gtk_accelerator_valid(key, mods)) {
            gtk_widget_add_accelerator(item, "activate", accel_, key, mods, GTK_ACCEL_VISIBLE);
            if (node.before_page) keys_before_page_.push_back({key, mods});
        }
    }
    // Alt+F4 closes the window too, where no window manager takes it first.
    if (node.kind == K::CloseWindow) gtk_widget_add_accelerator(item, "activate", accel_, GDK_KEY_F4, GDK_MOD1_MASK, GtkAccelFlags(0));
    struct Activation {
        GtkHost* host;
        MenuNode::Kind kind;
        std::string id;
    };
    auto* act = new Activation{this, node.kind, node.id};
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) { guarded("menu", [p] {
            auto* a = static_cast<Activation*>(p);
            GtkHost* h = a->host;
            switch (a->kind) {
                case K::Item:
                    // A tick set to follow the page is not a choice of the user's.
                    if (h->menu_handler_ && !h->setting_ticks_) h->menu_handler_(*h, MenuEvent{a->id});
                    break;
                // One window: quitting is closing it, with the same care.
                case K::CloseWindow:
                case K::Quit: gtk_window_close(GTK_WINDOW(h->window_)); break;
                case K::About: h->show_about(); break;
                case K::Cut: webkit_web_view_execute_editing_command(h->view_, WEBKIT_EDITING_COMMAND_CUT); break;
                case K::Copy: webkit_web_view_execute_editing_command(h->view_, WEBKIT_EDITING_COMMAND_COPY); break;
                case K::Paste: webkit_web_view_execute_editing_command(h->view_, WEBKIT_EDITING_COMMAND_PASTE); break;
                case K::SelectAll:
                    webkit_web_view_execute_editing_command(h->view_, WEBKIT_EDITING_COMMAND_SELECT_ALL);
                    break;
                default: break;
            }
        }); }),
        act, [](gpointer p, GClosure*) { delete static_cast<Activation*>(p); }, GConnectFlags(0));
    return item;
}

// Help ▸ About: the name, the version and its release date, and the licences of the program and
// of what it carries. The licences run to some 300 lines: the box opens tall enough to read them
// (the toolkit's own size shows six), within the window, and can be made larger.
void GtkHost::show_about() {
    if (about_) {
        gtk_window_present(GTK_WINDOW(about_));
        return;
    }
    const HostConfig& c = context_.config;
    const std::string comments = "Plan the microphones of an orchestral recording.\nVersion " + c.version +
                                 ", released " + c.release_date + ".";
    const std::string title = "About " + c.product_name;
    const std::string licences(embedded::notices());
    about_ = GTK_WIDGET(g_object_new(GTK_TYPE_ABOUT_DIALOG, "title", title.c_str(), "program-name",
                                     c.product_name.c_str(), "version", c.version.c_str(), "comments", comments.c_str(),
                                     "logo-icon-name", c.identifier.c_str(), "copyright", "\u00a9 Velmarsund", "license",
                                     licences.c_str(), "wrap-license", TRUE, "website", "https://quorvel.app",
                                     "transient-for", window_, "destroy-with-parent", TRUE, "resizable", TRUE, nullptr));
    const int width = gtk_widget_get_allocated_width(window_), height = gtk_widget_get_allocated_height(window_);
    // The icon theme's logo where the program is installed, else the picture built in.
    if (!gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), c.identifier.c_str()))
        if (g_autoptr(GdkPixbuf) logo = builtin_icon()) gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about_), logo);
    gtk_window_set_default_size(GTK_WINDOW(about_), std::min(720, width * 9 / 10), std::min(760, height * 9 / 10));
    g_signal_connect(about_, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(about_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<GtkHost*>(self)->about_ = nullptr;
                     }),
                     this);
    gtk_window_present(GTK_WINDOW(about_));
}

// The page says which items can act ({enabled: {id: true or false}}) and which check items are
// ticked ({checked: {id: ...}}); an item it does not name stays as it is. A page of another
// origin, or one that cannot answer, leaves them all as they are.
void GtkHost::ask_menu_states() {
    if (!on_origin(webkit_web_view_get_uri(view_))) return;
    ask_page("return typeof menuItemStates === 'function' ? JSON.stringify(menuItemStates()) : '{}';",
             [this](std::optional<std::string> text) {
                 std::optional<Json> states = Json::parse(text ? *text : "");
                 if (!states || !states->is_object()) return;
                 for (auto& [id, widget] : menu_items_) {
                     const Json& on = (*states)["enabled"][id];
                     if (on.is_bool()) gtk_widget_set_sensitive(widget, on.as_bool());
                     const Json& ticked = (*states)["checked"][id];
                     if (ticked.is_bool() && GTK_IS_CHECK_MENU_ITEM(widget)) {
                         // Setting the tick activates the item, which must not run its command.
                         setting_ticks_ = true;
                         gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), ticked.as_bool());
                         setting_ticks_ = false;
                     }
                 }
                 hooks_.record_menu(*app_menu_, menubar_);
             });
}

// Runs `body` (a function body) in the page and gives `answer` the text it returns, or nothing
// when it returns no text or fails.
void GtkHost::ask_page(const char* body, std::function<void(std::optional<std::string>)> answer) {
    webkit_web_view_call_async_javascript_function(
        view_, body, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer p) {
            std::unique_ptr<std::function<void(std::optional<std::string>)>> answer(
                static_cast<std::function<void(std::optional<std::string>)>*>(p));
            guarded("page answer", [&] {
                g_autoptr(JSCValue) value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
                std::optional<std::string> text;
                if (value && jsc_value_is_string(value)) {
                    g_autofree char* t = jsc_value_to_string(value);
                    if (t) text = t;
                }
                (*answer)(std::move(text));
            });
        },
        new std::function<void(std::optional<std::string>)>(std::move(answer)));
}

std::optional<MenuHandle> GtkHost::set_app_menu(MenuHandle bar) {
    if (!bar || bar->kind != MenuNode::Kind::Bar) throw HostError("not a menu bar");
    std::optional<MenuHandle> previous;
    if (app_menu_) previous = app_menu_;
    if (menubar_) gtk_widget_destroy(menubar_);
    menu_items_.clear();
    menubar_ = gtk_menu_bar_new();
    const std::vector<std::string> labels = access_labels(bar->entries);
    for (size_t i = 0; i < bar->entries.size(); ++i)
        gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), build_menu(*bar->entries[i], labels[i]));
    gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box_), menubar_, 0);  // above a notice shown before it came
    gtk_widget_show_all(menubar_);
    app_menu_ = bar;
    hooks_.record_menu(*bar, menubar_);
    return previous;
}

}  // namespace quorvel
