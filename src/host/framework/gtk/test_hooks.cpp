/*
 * The GTK host's automation-only test machinery. Each method first reads a QUORVEL_TEST_* variable
 * through test_variable, which yields null unless the object was built with automation, so in a
 * normal run every hook returns early or does nothing. The hooks talk to the tests through files:
 * some read an answer or a setting from a named file, others append logs or write records that are
 * written under a ".part" name and then renamed. The print dialog hooks depend on call order:
 * choose_print_to_file stores the proposed file in proposed_, press_print_when_ready copies
 * proposed_ into its record and polls for the dialog, and dialog_print_ended writes the done
 * marker. Callbacks handed to GLib carry heap-allocated data, which is freed by a destroy notifier
 * or after it runs once.
 */
#include "framework/gtk/test_hooks.h"

#include <gtk/gtkunixprint.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>

#include "framework/gtk/guarded.h"
#include "framework/json.h"

namespace quorvel {

namespace {

// The variable's text under automation; nothing otherwise or when it is unset.
const char* test_variable(bool automation, const char* name) { return automation ? std::getenv(name) : nullptr; }

// The shortcut that the toolkit shows beside a menu item and that activates it; null when none.
Json shown_accelerator(GtkWidget* item) {
    // out starts null, and the loop condition stops at the first visible accelerator that fills
    // it, so at most one shortcut is reported per item.
    Json out;
    GList* closures = gtk_widget_list_accel_closures(item);
    for (GList* l = closures; l && out.is_null(); l = l->next) {
        auto* closure = static_cast<GClosure*>(l->data);
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
        // gtk_accel_group_find walks the group's entries and returns the key whose closure is the
        // same pointer as this one, which is passed in as data.
        GtkAccelKey* key = group ? gtk_accel_group_find(
                                       group, [](GtkAccelKey*, GClosure* c, gpointer data) -> gboolean { return c == data; },
                                       closure)
                                 : nullptr;
        // A key without GTK_ACCEL_VISIBLE is not drawn beside the item, so the next closure is
        // tried instead.
        if (!key || !(key->accel_flags & GTK_ACCEL_VISIBLE)) continue;
        const gunichar c = gdk_keyval_to_unicode(key->accel_key);
        char text[8] = {0};
        // Control characters, space and DEL leave text empty. A keyval such as F4 has no Unicode
        // character, so the key's name is used at the next step. Eight bytes hold the longest
        // UTF-8 character plus its terminator.
        if (c > ' ' && c != 0x7f) g_unichar_to_utf8(c, text);
        out = Json::object();
        out.set("key", Json(std::string(*text ? text : gdk_keyval_name(key->accel_key))));
        // Alt is read from the MOD1 mask.
        out.set("ctrl", Json((key->accel_mods & GDK_CONTROL_MASK) != 0));
        out.set("shift", Json((key->accel_mods & GDK_SHIFT_MASK) != 0));
        out.set("alt", Json((key->accel_mods & GDK_MOD1_MASK) != 0));
    }
    g_list_free(closures);
    return out;
}

// The children of a menu shell, in order.
std::vector<GtkWidget*> menu_children(GtkWidget* shell) {
    std::vector<GtkWidget*> out;
    // Only the list is freed below; the widgets it points to are not unreferenced.
    GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = list; l; l = l->next) out.push_back(static_cast<GtkWidget*>(l->data));
    g_list_free(list);
    return out;
}

}  // namespace

// Each later WebDriver session asks for a web view through create-web-view and gets whatever
// view() returns at that moment.
void TestHooks::allow_automation(WebKitWebContext* context, std::function<WebKitWebView*()> view) const {
    if (!automation_) return;
    webkit_web_context_set_automation_allowed(context, TRUE);
    // One heap-allocated function serves as user data for this handler and for each session's
    // create-web-view handler. Only this connection's destroy notifier deletes it.
    g_signal_connect_data(
        context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
            // Every session is told it drives "quorvel" 1.0.0, and the info is unreferenced right
            // after it is handed over.
            WebKitApplicationInfo* info = webkit_application_info_new();
            webkit_application_info_set_name(info, "quorvel");
            webkit_application_info_set_version(info, 1, 0, 0);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            g_signal_connect(session, "create-web-view",
                             G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                                 return (*static_cast<std::function<WebKitWebView*()>*>(p))();
                             }),
                             p);
        }),
        new std::function<WebKitWebView*()>(std::move(view)),
        [](gpointer p, GClosure*) { delete static_cast<std::function<WebKitWebView*()>*>(p); }, GConnectFlags(0));
}

void TestHooks::adjust(WebKitSettings* settings) const {
    if (automation_) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

bool TestHooks::answer_dialog(const std::function<void(DialogOutcome)>& done) const {
    const char* file = test_variable(automation_, "QUORVEL_TEST_DIALOG_ANSWER");
    if (!file || !*file) return false;
    // A missing or unreadable file leaves line empty, which becomes a cancelled outcome: no path
    // and no error.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    DialogOutcome o;
    // rfind at position 0 is a prefix test. For example, "error:denied" gives the error "denied",
    // and "/tmp/a.txt" gives one path.
    if (line.rfind("error:", 0) == 0) o.error = line.substr(6);
    else if (!line.empty()) o.paths.push_back(line);
    // done and the outcome are copied into a heap function so that they outlive this call. The
    // idle source runs it once from the main loop, then deletes it.
    auto* cb = new std::function<void()>([done, o]() { done(o); });
    g_idle_add(
        [](gpointer p) -> gboolean {
            auto* f = static_cast<std::function<void()>*>(p);
            guarded("dialog answer", [f] { (*f)(); });
            delete f;
            return G_SOURCE_REMOVE;
        },
        cb);
    return true;
}

// nullopt tells the caller to open the address for real. Otherwise the result is the stream's
// state after the append, which is false when the file cannot be opened or written.
std::optional<bool> TestHooks::log_opened(const std::string& uri) const {
    const char* log = test_variable(automation_, "QUORVEL_TEST_OPENER_LOG");
    if (!log || !*log) return std::nullopt;
    std::ofstream out(log, std::ios::app);
    out << uri << "\n";
    return bool(out);
}

// The name is duplicated so it outlives the environment string, and it is freed when the handler
// goes. Each load reopens the file in append mode, so the lines keep the order in which loads
// started.
void TestHooks::log_requests(WebKitWebView* view) const {
    const char* log = test_variable(automation_, "QUORVEL_TEST_REQUEST_LOG");
    if (!log || !*log) return;
    g_signal_connect_data(
        view, "resource-load-started",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer file) {
            std::ofstream out(static_cast<const char*>(file), std::ios::app);
            out << webkit_uri_request_get_uri(request) << "\n";
        }),
        g_strdup(log), [](gpointer p, GClosure*) { g_free(p); }, GConnectFlags(0));
}

// The whole file becomes one script. A named but unreadable file throws rather than being skipped.
void TestHooks::add_start_script(std::vector<std::string>& scripts) const {
    const char* file = test_variable(automation_, "QUORVEL_TEST_START_SCRIPT");
    if (!file || !*file) return;
    std::ifstream in(file);
    if (!in) throw std::runtime_error(std::string("cannot read the start script ") + file);
    scripts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A null variable becomes empty, which callers read as no target.
std::string TestHooks::print_target() const {
    const char* target = test_variable(automation_, "QUORVEL_TEST_PRINT_TO");
    return target ? target : "";
}

// The print function is deleted when the handler is disconnected. The handler ignores the
// message's value and just calls it.
void TestHooks::route_window_print(WebKitUserContentManager* ucm, std::vector<std::string>& scripts,
                                   std::function<void()> print) const {
    if (print_target().empty()) return;
    webkit_user_content_manager_register_script_message_handler(ucm, "quorvelTestPrint");
    g_signal_connect_data(ucm, "script-message-received::quorvelTestPrint",
                          G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer p) {
                              (*static_cast<std::function<void()>*>(p))();
                          }),
                          new std::function<void()>(std::move(print)),
                          [](gpointer p, GClosure*) { delete static_cast<std::function<void()>*>(p); },
                          GConnectFlags(0));
    scripts.push_back("window.print = function () { window.webkit.messageHandlers.quorvelTestPrint.postMessage(''); };");
}

// Static, so it can also be called for printouts that have no hooks object at hand.
void TestHooks::printed(const std::string& target, const std::string& error) {
    // Written beside it and renamed into place: the marker appears whole.
    const std::string marker = target + ".done";
    const std::string part = marker + ".part";
    // The temporary stream is closed at the end of this statement, so the text is complete before
    // the rename. An empty error writes "ok".
    std::ofstream(part) << (error.empty() ? "ok" : error);
    std::rename(part.c_str(), marker.c_str());
}

namespace {

// Line `n` (from 0) of the file the variable names; empty when it names none or has no such line.
std::string line_of(const char* file, int n = 0) {
    std::string line;
    if (!file || !*file) return line;
    std::ifstream in(file);
    // Reads n+1 lines. For n=1 on a one-line file, the second getline fails and the result is
    // empty; a missing file fails at the first line.
    for (int i = 0; i <= n; ++i)
        if (!std::getline(in, line)) return {};
    return line;
}

std::string first_line_of(const char* file) { return line_of(file); }

// choose_print_to_file selects the printer by this name and press_print_when_ready waits for it,
// so the two must agree.
constexpr char kFilePrinter[] = "Print to File";

}  // namespace

// The print dialog's target under test: the PDF path the test chooses, or the marker of a print
// to the file the dialog proposes (QUORVEL_TEST_PRINT_PRESS); empty for neither.
std::string TestHooks::dialog_target() const {
    // PRINT_DIALOG wins over PRINT_PRESS. For PRINT_DIALOG the target is the file's first line;
    // for PRINT_PRESS it is the variable's own text.
    const std::string pdf = first_line_of(test_variable(automation_, "QUORVEL_TEST_PRINT_DIALOG"));
    if (!pdf.empty()) return pdf;
    const char* press = test_variable(automation_, "QUORVEL_TEST_PRINT_PRESS");
    return press ? press : "";
}

// Runs on the dialog's settings before the dialog shows. proposed_ is mutable because this method
// is const.
void TestHooks::choose_print_to_file(GtkPrintSettings* settings) const {
    if (dialog_target().empty()) return;
    // The file the dialog would have printed to.
    const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    // A missing URI, or one that is not a file URI, records "?".
    g_autofree gchar* proposed = uri ? g_filename_from_uri(uri, nullptr, nullptr) : nullptr;
    proposed_ = proposed ? proposed : "?";
    // As the user picks the printer in the dialog's list.
    gtk_print_settings_set_printer(settings, kFilePrinter);
    const std::string pdf = first_line_of(test_variable(automation_, "QUORVEL_TEST_PRINT_DIALOG"));
    // With only PRINT_PRESS set, it stops here and leaves the proposed URI, so the print goes to
    // that file.
    if (pdf.empty()) return;
    g_autofree gchar* chosen = g_filename_to_uri(pdf.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, chosen);
}

namespace {

// What the print dialog's orientation box shows ("Portrait", "Landscape", …): the text of the
// combo box beneath `widget` that offers "Landscape"; empty when there is none.
std::string shown_orientation(GtkWidget* widget) {
    // A depth-first search. A combo box qualifies only when its first column holds strings and one
    // of its rows reads exactly "Landscape".
    if (GTK_IS_COMBO_BOX(widget)) {
        GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(widget));
        GtkTreeIter it, active;
        bool offers = false;
        if (model && gtk_tree_model_get_n_columns(model) > 0 && gtk_tree_model_get_column_type(model, 0) == G_TYPE_STRING &&
            gtk_tree_model_get_iter_first(model, &it)) {
            // Every row is scanned; a match does not end the loop.
            do {
                g_autofree gchar* text = nullptr;
                gtk_tree_model_get(model, &it, 0, &text, -1);
                offers = offers || (text && std::strcmp(text, "Landscape") == 0);
            } while (gtk_tree_model_iter_next(model, &it));
        }
        // A qualifying combo with no active row falls through to the search of its children.
        if (offers && gtk_combo_box_get_active_iter(GTK_COMBO_BOX(widget), &active)) {
            g_autofree gchar* text = nullptr;
            gtk_tree_model_get(model, &active, 0, &text, -1);
            return text ? text : "";
        }
    }
    std::string found;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = nullptr;
        // forall also reaches internal children, which gtk_container_get_children omits.
        // Prepending reverses the order, so the last child is searched first.
        gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* w, gpointer list) {
            *static_cast<GList**>(list) = g_list_prepend(*static_cast<GList**>(list), w);
        }, &children);
        // The search stops at the first non-empty text.
        for (GList* l = children; l && found.empty(); l = l->next) found = shown_orientation(GTK_WIDGET(l->data));
        g_list_free(children);
    }
    return found;
}

}  // namespace

// Without a target nothing is watched. proposed_ is copied now, so choose_print_to_file must
// already have run. The third entry is the paper name from the second line, and is empty under
// PRINT_PRESS.
void TestHooks::press_print_when_ready() const {
    const std::string pdf = dialog_target();
    if (pdf.empty()) return;
    // Watched from the main loop (a dialog run in a loop of its own still turns it).
    // What the dialog shows goes to "<PDF path>.dialog" as it is pressed.
    auto* shown = new std::array<std::string, 3>{pdf + ".dialog", proposed_,
                                                 line_of(test_variable(automation_, "QUORVEL_TEST_PRINT_DIALOG"), 1)};
    // The dialog is checked every 50 ms. The record array is deleted when the source is removed.
    g_timeout_add_full(G_PRIORITY_DEFAULT, 50, [](gpointer p) -> gboolean {
        return guarded("test print dialog", [p]() -> gboolean {
            GList* windows = gtk_window_list_toplevels();
            GtkWidget* print = nullptr;
            std::string orientation;
            for (GList* l = windows; l && !print; l = l->next) {
                // Only print dialogs that are mapped count.
                if (!GTK_IS_PRINT_UNIX_DIALOG(l->data) || !gtk_widget_get_mapped(GTK_WIDGET(l->data))) continue;
                auto* dialog = GTK_PRINT_UNIX_DIALOG(l->data);
                GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog);
                GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
                // The dialog is ready when the file printer is selected, its details have loaded,
                // and the OK button is sensitive. Until then, polling continues.
                if (printer && std::strcmp(gtk_printer_get_name(printer), kFilePrinter) == 0 &&
                    gtk_printer_has_details(printer) && button && gtk_widget_is_sensitive(button)) {
                    print = button;
                    orientation = shown_orientation(GTK_WIDGET(dialog));
                }
            }
            g_list_free(windows);
            if (!print) return G_SOURCE_CONTINUE;
            const auto& record = *static_cast<std::array<std::string, 3>*>(p);
            // What the dialog's File button holds as Print is pressed.
            g_autoptr(GtkPrintSettings) shown =
                gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(gtk_widget_get_toplevel(print)));
            const char* file = gtk_print_settings_get(shown, GTK_PRINT_SETTINGS_OUTPUT_URI);
            std::ofstream(record[0]) << "orientation=" << orientation << "\nproposed=" << record[1]
                                     << "\nfile=" << (file ? file : "") << "\n";
            // The paper the user chooses there, in the orientation the dialog shows.
            if (!record[2].empty()) {
                auto* dialog = GTK_PRINT_UNIX_DIALOG(gtk_widget_get_toplevel(print));
                // A copy is changed and set back, so the dialog's other page settings remain.
                g_autoptr(GtkPageSetup) setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(dialog));
                GtkPaperSize* paper = gtk_paper_size_new(record[2].c_str());
                gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
                gtk_paper_size_free(paper);
                gtk_print_unix_dialog_set_page_setup(dialog, setup);
            }
            // Removing the source after the click means the dialog is pressed only once.
            gtk_button_clicked(GTK_BUTTON(print));
            return G_SOURCE_REMOVE;
        });
    }, shown, [](gpointer p) { delete static_cast<std::array<std::string, 3>*>(p); });
}

// With PRINT_PRESS the marker path is the target, so "<marker>.done" appears.
void TestHooks::dialog_print_ended(const std::string& error) const {
    const std::string pdf = dialog_target();
    if (!pdf.empty()) printed(pdf, error);
}

// watch_storage uses this function in place of statvfs whenever it is non-empty.
std::function<std::optional<uint64_t>()> TestHooks::free_space() const {
    const char* fake = test_variable(automation_, "QUORVEL_TEST_FREE_SPACE");
    if (!fake || !*fake) return {};
    std::string file = fake;
    // The file is reopened on each call, so a test can change the free space while the program
    // runs. Content that is not a number gives nullopt.
    return [file]() -> std::optional<uint64_t> {
        std::ifstream in(file);
        unsigned long long n = 0;
        if (!(in >> n)) return std::nullopt;
        return uint64_t(n);
    };
}

void TestHooks::maybe_throw(const char* where) const {
    const char* in = test_variable(automation_, "QUORVEL_TEST_THROW_IN");
    // The match is exact; a prefix of where does not throw.
    if (in && std::strcmp(in, where) == 0) throw std::runtime_error(std::string("test failure in ") + where);
}

void TestHooks::record_menu(const MenuNode& bar, GtkWidget* menubar) const {
    const char* target = test_variable(automation_, "QUORVEL_TEST_MENU_TO");
    if (!target || !*target) return;
    Json menus = Json::array();
    const std::vector<GtkWidget*> titles = menu_children(menubar);
    // Menus and items are paired by position, and each loop stops at the shorter side. For
    // example, three titles and two entries give two menus.
    for (size_t i = 0; i < titles.size() && i < bar.entries.size(); ++i) {
        Json menu = Json::object();
        menu.set("title", Json(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(titles[i])))));
        Json items = Json::array();
        const auto& nodes = bar.entries[i]->entries;
        const std::vector<GtkWidget*> widgets = menu_children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[i])));
        for (size_t k = 0; k < widgets.size() && k < nodes.size(); ++k) {
            Json item = Json::object();
            if (GTK_IS_SEPARATOR_MENU_ITEM(widgets[k])) {
                item.set("separator", Json(true));
            } else {
                // Only Item nodes carry an id, so standard items have none.
                if (nodes[k]->kind == MenuNode::Kind::Item) item.set("id", Json(nodes[k]->id));
                item.set("label", Json(std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(widgets[k])))));
                item.set("enabled", Json(gtk_widget_get_sensitive(widgets[k]) == TRUE));
                if (GTK_IS_CHECK_MENU_ITEM(widgets[k]))
                    item.set("checked", Json(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widgets[k])) == TRUE));
                Json accelerator = shown_accelerator(widgets[k]);
                if (!accelerator.is_null()) item.set("accelerator", accelerator);
            }
            items.push(item);
        }
        menu.set("items", items);
        menus.push(menu);
    }
    // Written beside it and renamed into place: the file appears whole.
    const std::string file = target;
    const std::string part = file + ".part";
    std::ofstream(part) << menus.dump();
    std::rename(part.c_str(), file.c_str());
}

void TestHooks::after_load() const {
    // Each finished load calls this, so each one queues its own throwing idle source. The throw is
    // not wrapped in guarded, unlike the other callbacks here.
    if (test_variable(automation_, "QUORVEL_TEST_THROW_AFTER_LOAD"))
        g_idle_add([](gpointer) -> gboolean { throw std::bad_alloc(); }, nullptr);
}

}  // namespace quorvel
