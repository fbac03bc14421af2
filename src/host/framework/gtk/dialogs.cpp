// The page's file dialogs (the toolkit's native ones) and the opener: an address handed to the
// system.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/gtk/gtk_host.h"

namespace quorvel {

// --- dialogs, opener, print ---------------------------------------------------------------

namespace {

std::string case_free_glob(const std::string& ext) {
    std::string p = "*.";
    for (char c : ext) {
        if (g_ascii_isalpha(c)) {
            p += '[';
            p += g_ascii_tolower(c);
            p += g_ascii_toupper(c);
            p += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            p += '[';
            p += c;
            p += ']';
        } else {
            p += c;
        }
    }
    return p;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const auto& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const auto& e : f.extensions) gtk_file_filter_add_pattern(filter, case_free_glob(e).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

}  // namespace

// A file dialog of the page's: its answer goes to `done` while the page that asked is still
// shown. The page's dialogs close with it (close_page_dialogs).
struct GtkHost::DialogRun {
    GtkHost* host;
    GtkFileChooserNative* dialog;
    uint64_t document;  // the page that asked
    std::function<void(DialogOutcome)> done;
};

void GtkHost::run_native_dialog(GtkFileChooserNative* dialog, std::function<void(DialogOutcome)> done) {
    auto* run = new DialogRun{this, dialog, document_.load(), std::move(done)};
    dialogs_.push_back(run);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer p) {
                         guarded("dialog answer", [&] {
                             auto* run = static_cast<DialogRun*>(p);
                             GtkHost* host = run->host;
                             host->dialogs_.erase(std::remove(host->dialogs_.begin(), host->dialogs_.end(), run), host->dialogs_.end());
                             if (run->document != host->document_.load()) {
                                 // The page that asked has gone: nothing is done with the answer, and
                                 // the user hears so.
                                 std::fprintf(stderr, "quorvel: a dialog was answered after its page had gone; its answer is not used\n");
                                 host->show_notice(GTK_MESSAGE_WARNING,
                                                   "The page reloaded while a file dialog was open, so its answer was not "
                                                   "used: nothing was saved or opened. Please do it again.");
                             } else {
                                 DialogOutcome o;
                                 if (response == GTK_RESPONSE_ACCEPT) {
                                     GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                                     for (GSList* f = files; f; f = f->next) {
                                         o.paths.emplace_back(static_cast<char*>(f->data));
                                         if (g_autofree gchar* uri = g_filename_to_uri(o.paths.back().c_str(), nullptr, nullptr))
                                             host->mend_recent(uri, true);
                                         g_free(f->data);
                                     }
                                     g_slist_free(files);
                                 }
                                 run->done(std::move(o));
                             }
                             delete run;
                             g_object_unref(d);
                         });
                     }),
                     run);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Closes the dialogs a page opened (its file dialogs, its print dialog) once that page has
// gone; whether there were any.
// GTK adds what its dialogs and its file printer write to the recently used files, naming the
// program's id as its command; the command is the program's own. A print to a file that wrote
// nothing is taken out. GTK adds a moment later, so each change of the list is looked at again.
void GtkHost::mend_recent(const std::string& uri, bool keep) {
    GtkRecentManager* recent = gtk_recent_manager_get_default();
    if (recent_.empty())
        g_signal_connect(recent, "changed", G_CALLBACK(+[](GtkRecentManager*, gpointer self) {
                             guarded("recent files", [self] { static_cast<GtkHost*>(self)->mend_recent_now(); });
                         }),
                         this);
    recent_[uri] = keep;
    mend_recent_now();
}

void GtkHost::mend_recent_now() {
    constexpr char kCommand[] = "quorvel %u";
    GtkRecentManager* recent = gtk_recent_manager_get_default();
    const char* app = g_get_application_name();
    for (const auto& [uri, keep] : recent_) {
        GtkRecentInfo* info = gtk_recent_manager_lookup_item(recent, uri.c_str(), nullptr);
        if (!info) continue;
        const char* exec = nullptr;
        guint count = 0;
        time_t stamp = 0;
        const bool ours = app && gtk_recent_info_get_application_info(info, app, &exec, &count, &stamp);
        if (!keep) {
            gtk_recent_manager_remove_item(recent, uri.c_str(), nullptr);
        } else if (ours && exec && std::strstr(exec, g_get_prgname())) {
            GtkRecentData data{};
            data.mime_type = const_cast<gchar*>(gtk_recent_info_get_mime_type(info));
            data.app_name = const_cast<gchar*>(app);
            data.app_exec = const_cast<gchar*>(kCommand);
            gtk_recent_manager_add_full(recent, uri.c_str(), &data);
        }
        gtk_recent_info_unref(info);
    }
}

bool GtkHost::close_page_dialogs() {
    const bool any = !dialogs_.empty() || print_dialog_;
    for (DialogRun* run : dialogs_) {
        g_signal_handlers_disconnect_by_data(run->dialog, run);
        gtk_native_dialog_hide(GTK_NATIVE_DIALOG(run->dialog));
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(run->dialog));
        g_object_unref(run->dialog);
        delete run;
    }
    dialogs_.clear();
    if (print_dialog_) gtk_widget_destroy(std::exchange(print_dialog_, nullptr));
    return any;
}

void GtkHost::save_dialog(const SaveDialogRequest& request, std::function<void(DialogOutcome)> done) {
    on_main([this, request, done = answered(std::move(done))]() mutable { show_save_dialog(request, std::move(done)); });
}

void GtkHost::open_dialog(const OpenDialogRequest& request, std::function<void(DialogOutcome)> done) {
    on_main([this, request, done = answered(std::move(done))]() mutable { show_open_dialog(request, std::move(done)); });
}

// What runs when a dialog has its answer (inside the toolkit's callback).
std::function<void(DialogOutcome)> GtkHost::answered(std::function<void(DialogOutcome)> done) {
    return [this, done = std::move(done)](DialogOutcome o) {
        hooks_.maybe_throw("dialog");
        done(std::move(o));
    };
}

void GtkHost::show_save_dialog(const SaveDialogRequest& r, std::function<void(DialogOutcome)> done) {
    if (hooks_.answer_dialog(done)) return;
    GtkFileChooserNative* d = gtk_file_chooser_native_new(r.title.empty() ? "Save" : r.title.c_str(),
                                                          GTK_WINDOW(window_), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save",
                                                          "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    gtk_file_chooser_set_current_folder(chooser, docs ? docs : home_folder().c_str());
    std::string name = r.default_path;
    if (name.find('/') != std::string::npos) {
        gtk_file_chooser_set_current_folder(chooser, name.substr(0, name.rfind('/')).c_str());
        name = name.substr(name.rfind('/') + 1);
    }
    gtk_file_chooser_set_current_name(chooser, name.c_str());
    add_filters(chooser, r.filters);
    run_native_dialog(d, std::move(done));
}

void GtkHost::show_open_dialog(const OpenDialogRequest& r, std::function<void(DialogOutcome)> done) {
    if (hooks_.answer_dialog(done)) return;
    GtkFileChooserNative* d = gtk_file_chooser_native_new(
        r.title.empty() ? "Open" : r.title.c_str(), GTK_WINDOW(window_),
        r.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    gtk_file_chooser_set_select_multiple(chooser, r.multiple);
    const char* docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    gtk_file_chooser_set_current_folder(chooser, docs ? docs : home_folder().c_str());
    add_filters(chooser, r.filters);
    run_native_dialog(d, std::move(done));
}

bool GtkHost::launch_uri(const std::string& uri, std::string* error) {
    if (auto logged = hooks_.log_opened(uri)) return *logged;
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err)) {
        if (error) *error = err ? err->message : "cannot open the address";
        if (err) g_error_free(err);
        return false;
    }
    return true;
}

}  // namespace quorvel
