// The GTK back end's one object, GtkHost, as its rooms share it: each room (start-up and the
// data folder, the window, the custom scheme and the command channel, the menu bar, the file
// dialogs and the opener, printing, downloads, the storage watch) defines its part in a file of
// its own. Internal to the back end: only run_host (framework/run.h) is seen outside it.
#pragma once
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "assets/serve.h"
#include "context/host_context.h"
#include "framework/app.h"
#include "framework/channel.h"
#include "framework/data_folder.h"
#include "framework/gtk/guarded.h"
#include "framework/gtk/test_hooks.h"
#include "framework/handover_server.h"
#include "framework/run.h"
#include "framework/storage_watch.h"
#include "framework/worker_pool.h"

namespace quorvel {

// Runs `fn` on the main thread: at once when called there, else from its main loop.
void on_main(std::function<void()> fn);
// The variable's value, or `fallback` when it is unset or empty.
std::string env_or(const char* name, const std::string& fallback);
std::string home_folder();

class GtkHost final : public App, public Platform {
public:
    GtkHost(Builder builder, HostContext context, RunOptions options)
        : builder_(std::move(builder)), context_(std::move(context)), options_(options), hooks_(options.automation) {}

    std::string start();
    // The program ends here: with `status`, after removing the copy of the data folder it ran on.
    [[noreturn]] void end(int status);

    // App
    std::optional<MenuHandle> set_app_menu(MenuHandle bar) override;
    void on_menu_event(std::function<void(App&, MenuEvent)> handler) override { menu_handler_ = std::move(handler); }
    bool emit(const std::string& event, const std::string& payload_json, std::string* error) override;

    // Platform
    void save_dialog(const SaveDialogRequest& request, std::function<void(DialogOutcome)> done) override;
    void open_dialog(const OpenDialogRequest& request, std::function<void(DialogOutcome)> done) override;
    bool launch_uri(const std::string& uri, std::string* error) override;
    void print_page(PrintDocument document) override;
    void deliver_event(const std::string& webview_label, int handler, const std::string& event_json) override;
    std::string keep_session(const std::optional<std::string>& text) override;

private:
    const WindowSettings& main_settings() const { return context_.config.windows.front(); }
    std::string start_uri() const { return std::string(hosts::kOrigin) + "/"; }
    bool on_origin(const char* uri) const { return uri && is_local_url(uri, hosts::kOrigin); }

    // --- start-up and the data folder (host_gtk.cpp)
    bool claim_data_folder(const std::vector<std::string>& addresses);
    void run_on_copy(Storage why);
    std::string copy_data_folder();
    void remove_copy();
    void listen_for_later_starts();
    void present(const std::optional<std::string>& file);
    void open_files(GFile** files, int n);
    void hand_to_page(const std::string& path);
    void let_folders_go();
    void terminate();

    Builder builder_;
    HostContext context_;
    RunOptions options_;
    TestHooks hooks_;
    std::string data_folder_;
    // Where the page's storage lives (data_folder.h); only Device writes the data folder.
    Storage storage_mode_ = Storage::Device;
    FolderLock lock_;
    FolderLock copy_lock_;         // held on the copy while it is in use
    std::unique_ptr<HandoverServer> handovers_;  // later starts' calls on the lock's socket
    std::string listen_error_;     // why later starts cannot hand their files to this program
    std::string web_data_folder_;  // what the engine keeps its data in: the data folder or a copy
    std::string copy_;             // the copy of the data folder this program runs on, if any
    std::string error_;            // what ended the run before the window could open
    std::string opening_name_;     // the file given at the start, as shown
    GtkApplication* app_ = nullptr;
    bool terminating_ = false;  // a SIGTERM is closing the window

    // --- the window and its web view (window.cpp)
    std::string open_window();
    WebKitWebContext* make_web_context();
    WebKitUserContentManager* make_content_manager();
    void make_window();
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
    void page_process_ended(WebKitWebProcessTerminationReason reason);
    bool hold_closing();
    void ask_before_closing(const std::string& loses);
    std::string session_name() const;
    void follow_title();
    void show_notice(GtkMessageType type, const char* text);

    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    bool window_gone_ = false;
    GtkWidget* box_ = nullptr;
    GtkWidget* notice_ = nullptr;
    GtkWidget* notice_label_ = nullptr;
    WebKitUserScript* opening_script_ = nullptr;  // tells the first document of the file given
    // Counts the documents the web view has shown: a call carries the one it came from.
    std::atomic<uint64_t> document_{0};
    enum class Closing { No, AskingPage, AskingUser } closing_ = Closing::No;
    // The page's return after its process ended: under way (from the document count at the
    // reload), then when it finished loading.
    bool reloading_ = false;
    uint64_t reload_after_ = 0;
    gint64 reloaded_at_ = 0;

    // --- the custom scheme and the command channel's transport (scheme.cpp)
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);

    ServeSettings serve_;
    std::unique_ptr<CommandChannel> channel_;
    // Page calls run here, away from the window's thread.
    std::unique_ptr<WorkerPool> workers_;

    // --- the menu bar and the about box (menu_bar.cpp)
    GtkWidget* build_menu(const MenuNode& node, const std::string& label);
    GdkPixbuf* builtin_icon() const;
    void ask_menu_states();
    // Runs `body` (a function body) in the page and gives `answer` the text it returns, or
    // nothing when it returns no text or fails.
    void ask_page(const char* body, std::function<void(std::optional<std::string>)> answer);
    void show_about();

    GtkWidget* menubar_ = nullptr;
    GtkAccelGroup* accel_ = nullptr;
    MenuHandle app_menu_;
    struct MenuKey {
        guint key;
        GdkModifierType mods;
    };
    std::vector<MenuKey> keys_before_page_;
    std::map<std::string, GtkWidget*> menu_items_;  // the own items by id
    bool setting_ticks_ = false;                    // check items are being set to the page's state
    GtkWidget* about_ = nullptr;                    // the open about box
    std::function<void(App&, MenuEvent)> menu_handler_;

    // --- the page's file dialogs (dialogs.cpp)
    std::function<void(DialogOutcome)> answered(std::function<void(DialogOutcome)> done);
    void show_save_dialog(const SaveDialogRequest& request, std::function<void(DialogOutcome)> done);
    void show_open_dialog(const OpenDialogRequest& request, std::function<void(DialogOutcome)> done);
    struct DialogRun;
    void run_native_dialog(GtkFileChooserNative* dialog, std::function<void(DialogOutcome)> done);
    bool close_page_dialogs();
    void mend_recent(const std::string& uri, bool keep);
    void mend_recent_now();

    std::vector<DialogRun*> dialogs_;  // the page's open file dialogs
    std::map<std::string, bool> recent_;  // addresses GTK adds to the recent files: kept or not

    // --- printing (printing.cpp)
    Fd print_choice_folder() const;
    GKeyFile* read_print_choice(const char* name) const;
    void keep_print_choice(const char* name, GKeyFile* keys) const;
    GtkPageSetup* page_setup_for(PrintDocument document, bool to_file) const;
    void print(WebKitPrintOperation* op, PrintDocument document, const std::string& to_file);
    void print_dialog_answered(GtkPrintUnixDialog* dialog, int response, WebKitPrintOperation* op,
                               PrintDocument document);
    void print_with(WebKitPrintOperation* op, GtkPrintSettings* settings, GtkPageSetup* setup, PrintDocument document,
                    const std::string& to_file);
    void print_finished(const std::string& to_file, const std::string& written_to, std::string error);
    void propose_print_file(GtkPrintSettings* settings, PrintDocument document) const;

    bool printing_ = false;
    std::string printed_title_;       // the page's title while it prints
    std::string title_before_print_;  // put back as the printing ends
    GtkWidget* print_dialog_ = nullptr;  // the open print dialog

    // --- downloads (downloads.cpp)
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    void download_ended(const std::string& name, bool ok, const std::string& error);

    // --- the storage watch (storage_watch.cpp)
    void watch_storage();
    void tell_storage();

    std::unique_ptr<StorageWatch> storage_;
    std::atomic<bool> folder_replaced_{false};  // the storage watch found the data folder replaced

    // --- the kept session (storage_watch.cpp)
    void open_kept_session(WebKitUserContentManager* ucm);
    void show_kept_session(const std::optional<std::string>& text);

    Fd kept_folder_;                        // where the session is kept: the engine's data folder
    std::mutex keeping_;                    // one write of it at a time
    WebKitUserScript* kept_script_ = nullptr;  // gives each document of ours the session kept
    WebKitUserContentManager* kept_ucm_ = nullptr;
};

}  // namespace quorvel
