// GTK 3 / WebKitGTK 4.1 back end of the host framework: the window, the web view, the custom
// scheme, the command channel's transport, the menu bar, key handling and the native dialogs.
// What only the end-to-end tests use is in test_hooks.cpp.
// pkg-config: gtk+-3.0 webkit2gtk-4.1 (libsoup-3.0 comes with it)
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/serve.h"
#include "context/host_context.h"
#include "embedded/embedded.h"
#include "framework/app.h"
#include "framework/channel.h"
#include "framework/data_folder.h"
#include "framework/gtk/guarded.h"
#include "framework/gtk/test_hooks.h"
#include "framework/json.h"
#include "framework/run.h"
#include "framework/storage_watch.h"
#include "framework/trace.h"
#include "framework/worker_pool.h"
#include "plugins/path_scope.h"
#include "plugins/safe_files.h"

namespace quorvel {

namespace {

// Runs `fn` on the main thread: at once when called there, else from its main loop.
void on_main(std::function<void()> fn) {
    auto* f = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            guarded("main-thread task", [p] { (*static_cast<std::function<void()>*>(p))(); });
            return G_SOURCE_REMOVE;
        },
        f, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string home_folder() { return env_or("HOME", g_get_home_dir()); }

// Whether a folder exists (or can be made) and takes a new file.
bool folder_writable(const std::string& path) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return false;
    std::string probe = path + "/.quorvel-write-probe-" + std::to_string(::getpid());
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// A small write in the folder (a block of data, then the file removed): false when the system
// refuses it (a full disk, a folder turned read-only, a quota).
bool folder_takes_a_write(const std::string& path) {
    std::string probe = path + "/.quorvel-write-probe-" + std::to_string(::getpid());
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    static const char block[4096] = {};
    const bool written = ::write(fd, block, sizeof block) == ssize_t(sizeof block);
    const bool closed = ::close(fd) == 0;
    ::unlink(probe.c_str());
    return written && closed;
}

std::optional<uint64_t> free_bytes_of(const std::string& path) {
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    return uint64_t(st.f_bavail) * uint64_t(st.f_frsize);
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
    return s;
}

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

private:
    const WindowSettings& main_settings() const { return context_.config.windows.front(); }
    std::string start_uri() const { return std::string(hosts::kOrigin) + "/"; }
    bool on_origin(const char* uri) const { return uri && is_local_url(uri, hosts::kOrigin); }

    bool claim_data_folder(const std::vector<std::string>& addresses);
    void run_on_copy(Storage why);
    std::string copy_data_folder();
    void remove_copy();
    void listen_for_later_starts();
    void take_handover(int connection);
    void present(const std::optional<std::string>& file);
    void open_files(GFile** files, int n);
    void hand_to_page(const std::string& path);
    std::string open_window();
    WebKitWebContext* make_web_context();
    WebKitUserContentManager* make_content_manager();
    void make_window();
    GtkWidget* build_menu(const MenuNode& node);
    void ask_menu_states();
    void ask_page(const char* body, std::function<void(std::optional<std::string>)> answer);
    void show_about();
    std::function<void(DialogOutcome)> answered(std::function<void(DialogOutcome)> done);
    void show_save_dialog(const SaveDialogRequest& request, std::function<void(DialogOutcome)> done);
    void show_open_dialog(const OpenDialogRequest& request, std::function<void(DialogOutcome)> done);
    struct DialogRun;
    void run_native_dialog(GtkFileChooserNative* dialog, std::function<void(DialogOutcome)> done);
    bool close_page_dialogs();

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                      gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
    std::string page_setup_file() const;
    std::string print_settings_file() const;
    GtkPageSetup* page_setup_for(PrintDocument document, bool to_file) const;
    void print(WebKitPrintOperation* op, PrintDocument document, const std::string& to_file);
    void print_dialog_answered(GtkPrintUnixDialog* dialog, int response, WebKitPrintOperation* op,
                               PrintDocument document);
    void print_with(WebKitPrintOperation* op, GtkPrintSettings* settings, GtkPageSetup* setup,
                    const std::string& to_file);
    void print_finished(const std::string& to_file, const std::string& error);
    void page_process_ended(WebKitWebProcessTerminationReason reason);
    void watch_storage();
    void tell_storage();
    void show_notice(GtkMessageType type, const char* text);
    bool hold_closing();
    void ask_before_closing(const std::string& loses);
    void follow_title();
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    void download_ended(const std::string& name, bool ok, const std::string& error);

    Builder builder_;
    HostContext context_;
    RunOptions options_;
    TestHooks hooks_;
    std::unique_ptr<CommandChannel> channel_;
    // Page calls run here, away from the window's thread.
    std::unique_ptr<WorkerPool> workers_;
    // Counts the documents the web view has shown: a call carries the one it came from.
    std::atomic<uint64_t> document_{0};
    // Where the page's storage lives (data_folder.h); only Device writes the data folder.
    Storage storage_mode_ = Storage::Device;
    FolderLock lock_;
    FolderLock copy_lock_;         // held on the copy while it is in use
    guint listening_ = 0;         // the main loop's watch of the lock's socket
    std::string web_data_folder_;  // what the engine keeps its data in: the data folder or a copy
    std::string copy_;             // the copy of the data folder this program runs on, if any
    bool printing_ = false;
    enum class Closing { No, AskingPage, AskingUser } closing_ = Closing::No;

    std::unique_ptr<StorageWatch> storage_;
    // The page's return after its process ended: under way (from the document count at the
    // reload), then when it finished loading.
    bool reloading_ = false;
    uint64_t reload_after_ = 0;
    gint64 reloaded_at_ = 0;
    GtkWidget* notice_ = nullptr;
    GtkWidget* notice_label_ = nullptr;
    std::string data_folder_;
    std::string error_;  // what ended the run before the window could open
    std::string opening_name_;                    // the file given at the start, as shown
    WebKitUserScript* opening_script_ = nullptr;  // tells the first document of it
    GtkApplication* app_ = nullptr;
    ServeSettings serve_;
    WebKitWebContext* web_context_ = nullptr;
    WebKitWebView* view_ = nullptr;
    GtkWidget* window_ = nullptr;
    GtkWidget* box_ = nullptr;
    GtkWidget* menubar_ = nullptr;
    GtkAccelGroup* accel_ = nullptr;
    MenuHandle app_menu_;
    struct MenuKey {
        guint key;
        GdkModifierType mods;
    };
    std::vector<MenuKey> keys_before_page_;
    std::map<std::string, GtkWidget*> menu_items_;  // the own items by id
    std::vector<DialogRun*> dialogs_;               // the page's open file dialogs
    GtkWidget* print_dialog_ = nullptr;             // the open print dialog
    GtkWidget* about_ = nullptr;                    // the open about box
    std::function<void(App&, MenuEvent)> menu_handler_;
};

// --- start-up ---------------------------------------------------------------------------

std::string GtkHost::start() {
    trace_point("host run");
    const std::string& identifier = context_.config.identifier;
    // The program's name is the window's class on X11 and its app id on Wayland, which the
    // desktop entry's StartupWMClass matches.
    g_set_prgname(identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display (is DISPLAY set?)";
    gdk_set_program_class(identifier.c_str());
    trace_point("toolkit ready");
    if (context_.config.windows.empty()) return "no window is configured";
    data_folder_ = data_folder(identifier, env_or("XDG_DATA_HOME", ""), home_folder());

    // One program per data folder: a second start finds the first on the session bus, hands it
    // its files (or only asks it to come forward) and ends. Whether or not there is a bus, the
    // first also holds the data folder's lock, through which later starts that the bus did not
    // bring to it find it (claim_data_folder).
    const std::string id = instance_id(identifier, data_folder_, home_folder());
    app_ = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(app_, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                         guarded("activation", [self] { static_cast<GtkHost*>(self)->present({}); });
                     }),
                     this);
    g_signal_connect(app_, "open",
                     G_CALLBACK(+[](GApplication*, GFile** files, gint n, const gchar*, gpointer self) {
                         guarded("opening files", [&] { static_cast<GtkHost*>(self)->open_files(files, n); });
                     }),
                     this);
    GError* err = nullptr;
    if (!g_application_register(G_APPLICATION(app_), nullptr, &err)) {
        std::string why = err ? err->message : "unknown reason";
        g_clear_error(&err);
        return "cannot register the application " + id + ": " + why;
    }
    const bool remote = g_application_get_is_remote(G_APPLICATION(app_));
    trace_point(remote ? "handing over" : "first instance");

    // Files travel as addresses, resolved against this process's folder; an address never
    // looks like an option.
    std::vector<std::string> args = {identifier};
    // A start that hands its files on ends at once: one that could not read a file it was given
    // ends with status 1 (the window that takes it says so too).
    bool unreadable = false;
    for (const auto& f : options_.files) {
        g_autoptr(GFile) file = g_file_new_for_commandline_arg(f.c_str());
        // A file that cannot be read is named on standard error too (the window that reports it
        // may be another program's), and still handed on, so that the page says so.
        g_autofree char* local = g_file_get_path(file);
        const int fd = local ? ::open(local, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY) : -1;
        if (fd >= 0) {
            ::close(fd);
        } else if (local) {
            std::fprintf(stderr, "quorvel: cannot open %s: %s\n", f.c_str(), std::strerror(errno));
            unreadable = true;
        }
        g_autofree char* uri = g_file_get_uri(file);
        args.emplace_back(uri);
    }
    if (!remote && claim_data_folder({args.begin() + 1, args.end()})) end(unreadable ? 1 : 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = g_application_run(G_APPLICATION(app_), int(args.size()), argv.data());
    if (!error_.empty()) return error_;
    // Without a window the running program took the files.
    if (!window_) end(status != 0 || unreadable ? 1 : 0);
    // Calls still running end first; their answers go nowhere.
    workers_->stop();
    end(0);
}

void GtkHost::end(int status) {
    remove_copy();
    std::fflush(stdout);
    std::exit(status);
}

// Decides where the page's storage lives, before the window opens. The data folder is this
// program's when it takes the folder's lock. When another program holds the lock, this start
// hands its files to it and ends (true); a start under automation keeps a window of its own
// instead, as does one whose handing over fails. A start that may not write the folder
// (read-only, or another program's) runs on a private copy of it: the page shows what the folder
// holds and says that nothing lasts.
bool GtkHost::claim_data_folder(const std::vector<std::string>& addresses) {
    web_data_folder_ = data_folder_;
    if (!folder_writable(data_folder_)) {
        run_on_copy(Storage::ReadOnly);
        return false;
    }
    Fd folder(::open(data_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The holder may be starting (its socket not made yet) or ending (its socket closed, its
    // lock still held): both last moments, so the lock is tried again for a while.
    const gint64 give_up = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    std::string why = "cannot open it";
    while (folder) {
        lock_ = FolderLock::take(folder.get());
        if (lock_.state() == FolderLock::State::Held) {
            if (!lock_.error().empty()) std::fprintf(stderr, "quorvel: %s\n", lock_.error().c_str());
            listen_for_later_starts();
            return false;
        }
        if (lock_.state() == FolderLock::State::Failed) {
            // A file system without locks: the program writes the folder as it always did.
            std::fprintf(stderr, "quorvel: %s; later starts on this data folder run on their own\n",
                         lock_.error().c_str());
            return false;
        }
        // A WebDriver session needs the window of the program it started.
        if (options_.automation) {
            why = "started for automation";
            break;
        }
        // The holder answers from its main loop, which a busy machine or a large file being read
        // can hold up for seconds: only a program that has stopped answering takes minutes.
        why = hand_over(folder.get(), addresses, 120 * 1000);
        if (why.empty()) return true;
        if (why.find("does not answer") != std::string::npos || g_get_monotonic_time() > give_up) break;
        g_usleep(50 * 1000);
    }
    std::fprintf(stderr, "quorvel: another Quorvel uses the data folder %s and this start cannot hand over to it (%s)\n",
                 data_folder_.c_str(), why.c_str());
    run_on_copy(Storage::InUse);
    return false;
}

// Runs the page's storage on a copy of the data folder, which the folder's state `why` keeps this
// program from writing; in memory alone when no copy can be made.
void GtkHost::run_on_copy(Storage why) {
    const std::string error = copy_data_folder();
    storage_mode_ = error.empty() ? why : Storage::Memory;
    if (error.empty())
        std::fprintf(stderr, "quorvel: the data folder %s %s; what it holds is shown, and changes last until exit\n",
                     data_folder_.c_str(), why == Storage::ReadOnly ? "cannot be written" : "is another program's");
    else
        std::fprintf(stderr, "quorvel: the data folder %s cannot be used (%s); the page's data lasts until exit\n",
                     data_folder_.c_str(), error.c_str());
}

// A private copy of the data folder for the engine to keep the page's data in; what kept it from
// being made, else nothing. The copy is locked while this program runs and removed as it ends;
// what an ended program left (the engine's processes outlive it a moment and may write again)
// goes when the next copy is made.
std::string GtkHost::copy_data_folder() {
    constexpr uint64_t kMaxCopyBytes = 256ull * 1024 * 1024;
    constexpr const char* kCopyPrefix = "quorvel-data-";
    const std::string tmp = g_get_tmp_dir();
    std::string tmpl = tmp + "/" + kCopyPrefix + "XXXXXX";
    Fd from(::open(data_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!from) return std::string("cannot read it: ") + std::strerror(errno);
    Fd parent(::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent) remove_stale_copies(parent.get(), kCopyPrefix);
    if (!::mkdtemp(tmpl.data())) return "cannot make a folder in " + tmp + ": " + std::strerror(errno);
    copy_ = tmpl;
    Fd to(::open(copy_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (to) copy_lock_ = FolderLock::take(to.get(), false);
    std::string error = copy_lock_.state() != FolderLock::State::Held ? "cannot lock " + copy_
                                                                       : copy_folder_tree(from.get(), to.get(), kMaxCopyBytes);
    if (error.empty()) web_data_folder_ = copy_;
    else remove_copy();
    return error;
}

void GtkHost::remove_copy() {
    if (copy_.empty()) return;
    if (auto parent = split_folder(copy_)) {
        Fd dir(::open(parent->first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir) remove_tree(dir.get(), parent->second);
    }
    copy_.clear();
}

// Later starts that find the lock taken hand their files over on its socket, read here on the
// main loop as their bytes come. Once the window has gone no more are taken: they wait for the
// lock instead.
void GtkHost::listen_for_later_starts() {
    if (lock_.listener() < 0) return;
    listening_ = g_unix_fd_add(
        lock_.listener(), G_IO_IN,
        [](gint fd, GIOCondition, gpointer self) -> gboolean {
            guarded("later start", [&] {
                const int connection = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (connection < 0) return;
                if (!peer_is_this_user(connection)) {
                    ::close(connection);
                    return;
                }
                static_cast<GtkHost*>(self)->take_handover(connection);
            });
            return G_SOURCE_CONTINUE;
        },
        this);
}

void GtkHost::take_handover(int connection) {
    struct Handover {
        GtkHost* host;
        int fd;
        HandoverReader reader;
    };
    auto* h = new Handover{this, connection, {}};
    g_unix_fd_add_full(
        G_PRIORITY_DEFAULT, connection, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer p) -> gboolean {
            return guarded("later start", [&]() -> gboolean {
                auto* h = static_cast<Handover*>(p);
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) return G_SOURCE_CONTINUE;
                if (n <= 0 || h->reader.feed(buf, size_t(n)) == HandoverReader::Status::Refused) return G_SOURCE_REMOVE;
                if (h->reader.status() == HandoverReader::Status::More) return G_SOURCE_CONTINUE;
                // Taken only when the later start still waits to hear so: one that gave up has
                // opened a window of its own.
                const size_t said = std::strlen(kHandoverTaken);
                if (::send(fd, kHandoverTaken, said, MSG_NOSIGNAL) != ssize_t(said)) return G_SOURCE_REMOVE;
                std::vector<GFile*> files;
                for (const auto& a : h->reader.addresses()) files.push_back(g_file_new_for_uri(a.c_str()));
                if (files.empty()) g_application_activate(G_APPLICATION(h->host->app_));
                else g_application_open(G_APPLICATION(h->host->app_), files.data(), int(files.size()), "");
                for (GFile* f : files) g_object_unref(f);
                return G_SOURCE_REMOVE;
            });
        },
        h,
        [](gpointer p) {
            auto* h = static_cast<Handover*>(p);
            ::close(h->fd);
            delete h;
        });
}

// The first activation builds the window; later ones (a second start) bring it forward.
void GtkHost::present(const std::optional<std::string>& file) {
    if (!window_) {
        // The page shows the file's name while it reads it, in place of the session it starts
        // with.
        if (file) {
            g_autofree char* name = g_filename_display_basename(file->c_str());
            opening_name_ = name;
        }
        std::string error = open_window();
        if (!error.empty()) {
            error_ = error;
            g_application_quit(G_APPLICATION(app_));
            return;
        }
    }
    if (file) hand_to_page(*file);
    gtk_window_present(GTK_WINDOW(window_));
}

// Files from the command line or the file manager: the last one opens, as if picked in the open
// dialog (its pick is granted, and only it), once the page asks for it.
void GtkHost::open_files(GFile** files, int n) {
    std::optional<std::string> last;
    for (int i = 0; i < n; ++i) {
        g_autofree char* path = g_file_get_path(files[i]);
        if (path) {
            last = path;
        } else {
            g_autofree char* uri = g_file_get_uri(files[i]);
            std::fprintf(stderr, "quorvel: %s is not a local file; not opened\n", uri ? uri : "?");
        }
    }
    present(last);
}

void GtkHost::hand_to_page(const std::string& path) {
    channel_->picks().add_file(path);
    Json payload = Json::object();
    payload.set("path", Json(path_for_page(path)));
    channel_->events().hold("open-file", payload.dump());
}

std::string GtkHost::open_window() {
    serve_ = ServeSettings{hosts::kOrigin, context_.config.security.csp};
    context_.assets->setup();
    channel_ = std::make_unique<CommandChannel>(builder_, context_, *this, home_folder());
    workers_ = std::make_unique<WorkerPool>(4, 4096);

    web_context_ = make_web_context();
    trace_point("web context ready");
    if (storage_mode_ == Storage::Device) watch_storage();
    make_window();
    trace_point("window shown");

    // The setup hook (the menu bar) runs once, on the main thread, after the window exists: as
    // soon as the loop is idle, which it is while the page's web process starts, so that building
    // the menus does not hold up the messages that start the page.
    g_idle_add(
        [](gpointer self) -> gboolean {
            guarded("setup", [self] {
                auto* host = static_cast<GtkHost*>(self);
                try {
                    host->builder_.setup_hook()(*host);
                } catch (const std::exception& e) {
                    host->error_ = std::string("the setup hook failed: ") + e.what();
                    g_application_quit(G_APPLICATION(host->app_));
                    return;
                }
                trace_point("menu ready");
            });
            return G_SOURCE_REMOVE;
        },
        this);
    return {};
}

WebKitWebContext* GtkHost::make_web_context() {
    // The page's data (local storage above all) lives in a folder named after the identifier, or
    // in the copy of it this program runs on (claim_data_folder); with neither, in memory. The
    // page is told which, and says so.
    const std::string& id = context_.config.identifier;
    std::string cache = env_or("XDG_CACHE_HOME", home_folder() + "/.cache") + "/" + id;
    g_autoptr(WebKitWebsiteDataManager) manager =
        storage_mode_ == Storage::Memory
            ? webkit_website_data_manager_new_ephemeral()
            : WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                       web_data_folder_.c_str(), "base-cache-directory", cache.c_str(),
                                                       nullptr));
    WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_set_cache_model(ctx, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    webkit_web_context_register_uri_scheme(
        ctx, hosts::kScheme,
        [](WebKitURISchemeRequest* r, gpointer self) { guarded("page request", [&] { on_scheme_request(r, self); }); },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(ctx);
    webkit_security_manager_register_uri_scheme_as_secure(security, hosts::kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, hosts::kScheme);

    g_signal_connect(ctx, "download-started",
                     G_CALLBACK(+[](WebKitWebContext* c, WebKitDownload* download, gpointer self) {
                         guarded("download", [&] { on_download_started(c, download, self); });
                     }),
                     this);

    hooks_.allow_automation(ctx, [this] { return view_; });
    return ctx;
}

WebKitUserContentManager* GtkHost::make_content_manager() {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorvelIpc", nullptr);
    g_signal_connect(ucm, "script-message-with-reply-received::quorvelIpc", G_CALLBACK(on_script_message), this);

    const auto& w = main_settings();
    std::string internals = std::string(embedded::script("internals.js"));
    internals = replace_all(internals, "__INVOKE_KEY__", json_quote(builder_.invoke_key()));
    internals = replace_all(internals, "__WINDOW_LABEL__", json_quote(w.label));
    internals = replace_all(internals, "__WEBVIEW_LABEL__", json_quote(w.label));
    internals = replace_all(internals, "__ORIGIN__", json_quote(hosts::kOrigin));
    internals = replace_all(internals, "__STORAGE__", json_quote(storage_name(storage_mode_)));

    std::vector<std::string> scripts = {internals};
    if (context_.config.global_script_object) {
        scripts.push_back(context_.scripts.core);
        scripts.push_back(context_.scripts.dialog);
        scripts.push_back(context_.scripts.fs);
        scripts.push_back(context_.scripts.opener);
    }
    // Links that open a new window go to the system browser.
    scripts.push_back(std::string(embedded::script("opener-page.js")));
    // The file the first page opens, for its first document only (removed once it has loaded).
    if (!opening_name_.empty() && context_.config.global_script_object) {
        const std::string own = std::string(hosts::kOrigin) + "/*";
        const char* const only[] = {own.c_str(), nullptr};
        const std::string text = "window.__QUORVEL__.app.opening = " + json_quote(opening_name_) + ";";
        opening_script_ = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only, nullptr);
    }
    hooks_.route_window_print(ucm, scripts, [this] {
        guarded("printing", [this] {
            g_autoptr(WebKitPrintOperation) op = webkit_print_operation_new(view_);
            print(op, PrintDocument::Page, hooks_.print_target());
        });
    });
    // Only documents of the host's own origin receive the scripts (and with them the invoke
    // key): not blob: or data: documents, even those the page made itself.
    const std::string own_documents = std::string(hosts::kOrigin) + "/*";
    const char* const allow[] = {own_documents.c_str(), nullptr};
    for (const auto& s : scripts) {
        WebKitUserScript* us = webkit_user_script_new(s.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(ucm, us);
        webkit_user_script_unref(us);
    }
    if (opening_script_) webkit_user_content_manager_add_script(ucm, opening_script_);
    return ucm;
}

void GtkHost::make_window() {
    const WindowSettings& w = main_settings();
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", w.dark_theme ? TRUE : FALSE, nullptr);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
    GdkGeometry hints{};
    hints.min_width = w.min_width;
    hints.min_height = w.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), w.decorated);
    gtk_window_set_deletable(GTK_WINDOW(window_), w.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window_), w.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), w.skip_taskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), w.focusable);
    if (w.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);

    // The installed icon, by the application's id from the icon theme (the window's dialogs take
    // it too); the picture built in only where the theme has none.
    const std::string& icon = context_.config.identifier;
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon.c_str())) {
        gtk_window_set_default_icon_name(icon.c_str());
        gtk_window_set_icon_name(GTK_WINDOW(window_), icon.c_str());
    } else if (context_.default_window_icon) {
        const auto& png = context_.default_window_icon->png;
        g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
        if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        // a failed icon leaves the window without one
    }

    g_autoptr(WebKitSettings) settings = webkit_settings_new();
    // Printing to PDF draws canvases black with hardware acceleration.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_print_backgrounds(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, !w.javascript_disabled);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    hooks_.adjust(settings);

    g_autoptr(WebKitUserContentManager) ucm = make_content_manager();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", ucm,
                                         "settings", settings, "is-controlled-by-automation",
                                         hooks_.automation() ? TRUE : FALSE, nullptr));
    trace_point("web view created");
    hooks_.log_requests(view_);
    GdkRGBA bg{w.background.r / 255.0, w.background.g / 255.0, w.background.b / 255.0, w.background.a / 255.0};
    webkit_web_view_set_background_color(view_, &bg);

    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) {
                         return guarded("navigation", [&] { return on_decide_policy(v, d, t, self); });
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer self) {
                         guarded("page load", [&] { on_load_changed(v, e, self); });
                     }),
                     this);
    // A web process that ends under the page (a crash, the memory limit, a kill) would leave
    // the window showing its last frame for ever.
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                         guarded("page process", [&] { static_cast<GtkHost*>(self)->page_process_ended(reason); });
                     }),
                     this);
    // The page's own window.print(): the same printing, upright.
    g_signal_connect(view_, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* op, gpointer self) -> gboolean {
                         guarded("printing", [&] { static_cast<GtkHost*>(self)->print(op, PrintDocument::Page, {}); });
                         return TRUE;
                     }),
                     this);
    // No page can open a window of its own.
    g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                         return nullptr;
                     }), nullptr);
    // Automation closes the window through the view, and so does the page once it agrees to close.
    g_signal_connect_swapped(view_, "close", G_CALLBACK(gtk_widget_destroy), window_);
    // Closing the window (its button, Alt+F4, Ctrl+W, Ctrl+Q) asks the page first whether it holds
    // work that closing would lose; then the user chooses. A page that does not answer holds nothing.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                         return guarded("closing", [self]() -> gboolean {
                             return static_cast<GtkHost*>(self)->hold_closing();
                         });
                     }),
                     this);
    // The window's title names the session the page shows ("NAME — Quorvel").
    g_signal_connect(view_, "notify::title", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer self) {
                         guarded("title", [self] { static_cast<GtkHost*>(self)->follow_title(); });
                     }),
                     this);

    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);

    accel_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accel_);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
    // The application runs as long as its window. Once it has gone, later starts wait for the
    // data folder's lock rather than hand their files to a program that is ending.
    gtk_application_add_window(app_, GTK_WINDOW(window_));
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* host = static_cast<GtkHost*>(self);
                         if (host->listening_) g_source_remove(std::exchange(host->listening_, 0));
                         host->lock_.stop_listening();
                     }),
                     this);

    webkit_web_view_load_uri(view_, start_uri().c_str());
    trace_point("page requested");
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Every few seconds: does the data folder still take the page's writes? The page hears of each
// change as a "storage" event ({persistent}); a loss waits for the page that loads next too.
void GtkHost::watch_storage() {
    std::string folder = data_folder_;
    std::function<std::optional<uint64_t>()> free_space = hooks_.free_space();
    if (!free_space) free_space = [folder] { return free_bytes_of(folder); };
    storage_ = std::make_unique<StorageWatch>(std::move(free_space), [folder] { return folder_takes_a_write(folder); });
    g_timeout_add_seconds(
        2,
        [](gpointer self) -> gboolean {
            guarded("storage watch", [self] {
                auto* host = static_cast<GtkHost*>(self);
                if (auto changed = host->storage_->check()) {
                    std::fprintf(stderr, "quorvel: the data folder %s\n",
                                 *changed ? "takes writes again" : "no longer takes writes; storage lasts until exit");
                    host->tell_storage();
                }
            });
            return G_SOURCE_CONTINUE;
        },
        this);
}

void GtkHost::tell_storage() {
    Json payload = Json::object();
    payload.set("persistent", Json(storage_->persistent()));
    if (storage_->persistent()) channel_->events().emit("storage", payload.dump());
    else channel_->events().hold("storage", payload.dump());
}

// The page comes back by a reload (its autosave restores the session) and the user is told; a
// page whose process ends again while it comes back, or within a minute of having come back, is
// left alone, and the user is told so. The minute counts from the reloaded page's load, however
// long that took: a page that ends during each of its slow loads is not reloaded for ever.
void GtkHost::page_process_ended(WebKitWebProcessTerminationReason reason) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    printing_ = false;
    const bool dialogs_closed = close_page_dialogs();
    if (dialogs_closed) std::fprintf(stderr, "quorvel: the page's open dialog was closed with it; nothing came of it\n");
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "stopped";
    const gint64 now = g_get_monotonic_time();
    if (reloading_ || (reloaded_at_ && now - reloaded_at_ < 60 * G_USEC_PER_SEC)) {
        std::fprintf(stderr, "quorvel: the page's process %s again at once; not reloading\n", why);
        show_notice(GTK_MESSAGE_ERROR,
                    "The page stopped again right after it was reloaded, so Quorvel leaves it stopped. Your work up to "
                    "its last autosave is kept: close Quorvel and open it again.");
        return;
    }
    std::fprintf(stderr, "quorvel: the page's process %s; reloading\n", why);
    reloading_ = true;
    reload_after_ = document_.load();
    show_notice(GTK_MESSAGE_WARNING,
                dialogs_closed ? "The page stopped unexpectedly and was reloaded; your work was restored from its last "
                                 "autosave. Its open dialog was closed with it, and nothing was saved or opened from it."
                               : "The page stopped unexpectedly and was reloaded; your work was restored from its last autosave.");
    webkit_web_view_load_uri(view_, start_uri().c_str());
}

// Whether the window stays while the page is asked what closing would lose (its function
// unsavedWork() gives a sentence, or nothing). Asked again before the page has answered, the
// window closes; while the user is asked, it stays.
bool GtkHost::hold_closing() {
    if (closing_ == Closing::AskingUser) return true;
    if (closing_ == Closing::AskingPage || !on_origin(webkit_web_view_get_uri(view_)) ||
        !webkit_web_view_get_is_web_process_responsive(view_))
        return false;
    closing_ = Closing::AskingPage;
    ask_page("return typeof unsavedWork === 'function' ? String(unsavedWork() || '') : '';",
             [this](std::optional<std::string> text) {
                 if (text && !text->empty()) ask_before_closing(*text);
                 else gtk_widget_destroy(window_);
             });
    return true;
}

// The page holds work that closing would lose (`loses` says what): the user chooses.
void GtkHost::ask_before_closing(const std::string& loses) {
    closing_ = Closing::AskingUser;
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(window_), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "Close without saving?");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", loses.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Unsaved Changes");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Keep Editing", GTK_RESPONSE_CANCEL, "_Close Without Saving",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer self) {
                         guarded("closing", [&] {
                             auto* host = static_cast<GtkHost*>(self);
                             gtk_widget_destroy(GTK_WIDGET(d));
                             if (response == GTK_RESPONSE_ACCEPT) gtk_widget_destroy(host->window_);
                             else host->closing_ = Closing::No;
                         });
                     }),
                     this);
    gtk_widget_show(dialog);
}

void GtkHost::follow_title() {
    const std::string& product = main_settings().title;
    const char* page = on_origin(webkit_web_view_get_uri(view_)) ? webkit_web_view_get_title(view_) : nullptr;
    std::string title = page ? page : "";
    const std::string tail = " \xe2\x80\x94 " + product;  // " — Quorvel"
    if (title.size() <= tail.size() || title.compare(title.size() - tail.size(), tail.size(), tail) != 0) title = product;
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

// A line above the page, with a button that closes it.
void GtkHost::show_notice(GtkMessageType type, const char* text) {
    if (!notice_) {
        notice_ = gtk_info_bar_new();
        gtk_info_bar_set_show_close_button(GTK_INFO_BAR(notice_), TRUE);
        notice_label_ = gtk_label_new("");
        gtk_label_set_line_wrap(GTK_LABEL(notice_label_), TRUE);
        gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(notice_))), notice_label_);
        g_signal_connect(notice_, "response", G_CALLBACK(gtk_widget_hide), nullptr);
        gtk_box_pack_start(GTK_BOX(box_), notice_, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(box_), notice_, menubar_ ? 1 : 0);
    }
    gtk_info_bar_set_message_type(GTK_INFO_BAR(notice_), type);
    gtk_label_set_text(GTK_LABEL(notice_label_), text);
    gtk_widget_show_all(notice_);
}

// --- the custom scheme ----------------------------------------------------------------------

struct SchemeTask {
    GtkHost* host;
    std::string uri;
    HttpResponse response;
};

void GtkHost::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    trace_point(webkit_uri_scheme_request_get_uri(request));
    // The asset is resolved and decoded on a worker thread; the answer goes out on this one.
    auto* task_data = new SchemeTask{host, webkit_uri_scheme_request_get_uri(request), {}};
    GTask* task = g_task_new(request, nullptr,
                             [](GObject* source, GAsyncResult* result, gpointer) {
                                 auto* req = WEBKIT_URI_SCHEME_REQUEST(source);
                                 auto* d = static_cast<SchemeTask*>(g_task_get_task_data(G_TASK(result)));
                                 HttpResponse& r = d->response;
                                 auto* body = new std::vector<uint8_t>(std::move(r.body));
                                 GBytes* bytes = g_bytes_new_with_free_func(
                                     body->data(), body->size(),
                                     [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
                                 GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
                                 WebKitURISchemeResponse* resp =
                                     webkit_uri_scheme_response_new(stream, gint64(g_bytes_get_size(bytes)));
                                 webkit_uri_scheme_response_set_status(resp, guint(r.status),
                                                                       r.status == 200 ? "OK" : "Internal Server Error");
                                 SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                                 for (const auto& [k, v] : r.headers) {
                                     soup_message_headers_append(headers, k.c_str(), v.c_str());
                                     if (k == "Content-Type") webkit_uri_scheme_response_set_content_type(resp, v.c_str());
                                 }
                                 webkit_uri_scheme_response_set_http_headers(resp, headers);
                                 webkit_uri_scheme_request_finish_with_response(req, resp);
                                 g_object_unref(resp);
                                 g_object_unref(stream);
                                 g_bytes_unref(bytes);
                             },
                             nullptr);
    g_task_set_task_data(task, task_data, [](gpointer p) { delete static_cast<SchemeTask*>(p); });
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        auto* d = static_cast<SchemeTask*>(data);
        d->response = serve_request(d->uri, *d->host->context_.assets, d->host->serve_);
        g_task_return_boolean(t, TRUE);
    });
    g_object_unref(task);
}

// --- the command channel --------------------------------------------------------------------

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
    return guarded("page call", [&]() -> gboolean {
        auto* host = static_cast<GtkHost*>(self);
        JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
        webkit_script_message_reply_ref(reply);
        auto pending = std::make_shared<bool>(true);
        // The answer goes back on the main thread, once.
        Reply answer = [reply, js, pending](CallResult r) {
            // The answer's text is made here, on the thread that answers.
            Json out = Json::object();
            out.set("ok", Json(r.ok));
            if (r.ok) out.set("value", std::move(r.value));
            else out.set("error", Json(r.error));
            on_main([reply, js, pending, text = out.dump()]() {
                if (!*pending) return;
                *pending = false;
                JSCValue* v = jsc_value_new_string(js, text.c_str());
                webkit_script_message_reply_return_value(reply, v);
                g_object_unref(v);
                webkit_script_message_reply_unref(reply);
                g_object_unref(js);
            });
        };

        // The key and the size in bytes are read inside the engine: a call with a wrong key or too
        // large is refused before any of it is copied out.
        if (!jsc_value_is_string(value)) {
            answer(CallResult::failure("malformed call"));
            return TRUE;
        }
        static const char kMeasure[] =
            "(function (s, head, limit) {"
            // UTF-8 bytes: one to three per UTF-16 unit (a surrogate pair makes four); counted
            // only where the units alone cannot tell, and no further than the limit.
            "  var bytes = s.length;"
            "  if (s.length * 3 > limit) {"
            "    bytes = 0;"
            "    for (var i = 0; i < s.length && bytes <= limit; i++) {"
            "      var c = s.charCodeAt(i);"
            "      bytes += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c < 0xE000) ? 2 : 3;"
            "    }"
            "  }"
            "  return [s.substring(0, head), bytes];"
            "})";
        g_autoptr(JSCValue) measure = jsc_context_evaluate(js, kMeasure, -1);
        g_autoptr(JSCValue) measured =
            jsc_value_function_call(measure, JSC_TYPE_VALUE, value, G_TYPE_DOUBLE, double(kCallHeadBytes), G_TYPE_DOUBLE,
                                    double(kMaxCallBytes), G_TYPE_NONE);
        if (!measured || !jsc_value_is_array(measured)) {
            answer(CallResult::failure("malformed call"));
            return TRUE;
        }
        g_autoptr(JSCValue) head_value = jsc_value_object_get_property_at_index(measured, 0);
        g_autoptr(JSCValue) bytes_value = jsc_value_object_get_property_at_index(measured, 1);
        g_autofree char* head = jsc_value_to_string(head_value);
        std::string refusal = refuse_call(head ? head : "", uint64_t(jsc_value_to_double(bytes_value)),
                                          host->channel_->invoke_key());
        if (!refusal.empty()) {
            answer(CallResult::failure(refusal));
            return TRUE;
        }
        g_autofree char* text = jsc_value_to_string(value);
        std::string message = text ? text : "";

        // Who calls is the host's knowledge, never the message's: the window and web view that
        // carry the content manager, the address of the document they show and which document
        // that is. Only documents of the host's own origin hold the invoke key.
        const char* uri = webkit_web_view_get_uri(host->view_);
        CallOrigin caller{host->main_settings().label, host->main_settings().label, uri ? uri : "",
                          host->document_.load()};
        CommandChannel* channel = host->channel_.get();
        bool queued = host->workers_->submit([channel, message = std::move(message), caller, answer]() {
            try {
                channel->handle(message, caller, answer);
            } catch (const std::exception& e) {
                answer(CallResult::failure(std::string("the host could not answer: ") + e.what()));
            }
        });
        if (!queued) answer(CallResult::failure("the host is busy: too many calls are waiting"));
        return TRUE;
    });
}

bool GtkHost::emit(const std::string& event, const std::string& payload_json, std::string* error) {
    if (!valid_event_name(event)) {
        if (error) *error = "invalid event name";
        return false;
    }
    channel_->events().emit(event, payload_json);
    return true;
}

void GtkHost::deliver_event(const std::string& webview_label, int handler, const std::string& event_json) {
    on_main([this, webview_label, handler, event_json]() {
        if (webview_label != main_settings().label || !on_origin(webkit_web_view_get_uri(view_))) return;
        std::string script = "window.__QUORVEL_INTERNALS__ && window.__QUORVEL_INTERNALS__.deliver(" +
                             std::to_string(handler) + ", " + event_json + ");";
        webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
}

// --- navigation -----------------------------------------------------------------------------

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string u = uri ? uri : "";
        // The window stays on the host's origin; the page's own srcdoc frames and blobs of its
        // own origin may load (a top-level document can never be about:srcdoc).
        const bool own_blob = u.rfind("blob:", 0) == 0 && host->on_origin(u.c_str() + 5);
        const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
        if ((own_blob || u.rfind("data:", 0) == 0) && link) {
            // A link to a blob or a data address is followed only to have it stored (a browser
            // download), so that is what it becomes. Left to the engine, a link whose download
            // name holds a line break would show the blob in place of the page instead.
            webkit_policy_decision_download(decision);
        } else if (host->on_origin(uri) || u == "about:srcdoc" || own_blob) {
            webkit_policy_decision_use(decision);
        } else {
            std::fprintf(stderr, "quorvel: navigation to %s refused\n", u.c_str());
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    return FALSE;
}

void GtkHost::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    static const char* const kLoadEvents[] = {"load started", "load redirected", "load committed", "load finished"};
    if (event != WEBKIT_LOAD_FINISHED) trace_point(kLoadEvents[event]);
    if (event == WEBKIT_LOAD_COMMITTED) {
        // A new document: the listeners of the old one are gone.
        const uint64_t document = ++host->document_;
        host->close_page_dialogs();
        host->channel_->events().forget(host->main_settings().label, document);
        // The new page hears of storage that no longer lasts, too.
        if (host->storage_ && !host->storage_->persistent()) host->tell_storage();
        if (!host->on_origin(webkit_web_view_get_uri(view))) webkit_web_view_load_uri(view, host->start_uri().c_str());
    } else if (event == WEBKIT_LOAD_FINISHED) {
        trace_point("load finished");
        if (host->reloading_ && host->document_.load() > host->reload_after_) {
            host->reloading_ = false;
            host->reloaded_at_ = g_get_monotonic_time();
        }
        if (host->opening_script_) {
            webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view),
                                                      host->opening_script_);
            webkit_user_script_unref(host->opening_script_);
            host->opening_script_ = nullptr;
        }
        host->hooks_.after_load();
    }
}

// --- keys -----------------------------------------------------------------------------------

gboolean GtkHost::on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self) {
    GtkWindow* window = GTK_WINDOW(widget);
    // A few menu keys come first (the engine's editing bindings would take them).
    const guint key = gdk_keyval_to_lower(event->keyval);
    for (const auto& k : static_cast<GtkHost*>(self)->keys_before_page_)
        if (k.key == key && (event->state & k.mods) == k.mods && gtk_window_activate_key(window, event)) return TRUE;
    // The focused web view first, so that text fields and the page's own shortcuts keep their
    // keys; what it leaves alone goes to the menu's accelerators and mnemonics.
    // The web view answers asynchronously: a key its page leaves alone comes back here once
    // more, and the web view lets it pass the second time.
    if (!gtk_window_propagate_key_event(window, event) && !gtk_window_activate_key(window, event))
        gtk_bindings_activate_event(G_OBJECT(window), event);
    // Never fall through to the window's own handler: it would hand the key to the web view
    // again, which would send it to the page again, without end.
    return TRUE;
}

// --- menus ----------------------------------------------------------------------------------

GtkWidget* GtkHost::build_menu(const MenuNode& node) {
    using K = MenuNode::Kind;
    switch (node.kind) {
        case K::Separator: return gtk_separator_menu_item_new();
        case K::Submenu: {
            GtkWidget* item = gtk_menu_item_new_with_label(node.label.c_str());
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
            for (const auto& e : node.entries) gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_menu(*e));
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
            gtk_widget_set_sensitive(item, node.enabled);
            return item;
        }
        default: break;
    }
    const bool own = node.kind == K::Item;
    GtkWidget* item = own ? gtk_menu_item_new_with_label(node.label.c_str())
                          : gtk_menu_item_new_with_mnemonic(node.label.c_str());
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
                    if (h->menu_handler_) h->menu_handler_(*h, MenuEvent{a->id});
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
    gtk_window_set_default_size(GTK_WINDOW(about_), std::min(720, width * 9 / 10), std::min(760, height * 9 / 10));
    g_signal_connect(about_, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    g_signal_connect(about_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         static_cast<GtkHost*>(self)->about_ = nullptr;
                     }),
                     this);
    gtk_window_present(GTK_WINDOW(about_));
}

// The page says which items can act ({id: true or false}); an item it does not name stays as it
// is. A page of another origin, or one that cannot answer, leaves them all as they are.
void GtkHost::ask_menu_states() {
    if (!on_origin(webkit_web_view_get_uri(view_))) return;
    ask_page("return typeof menuItemStates === 'function' ? JSON.stringify(menuItemStates()) : '{}';",
             [this](std::optional<std::string> text) {
                 std::optional<Json> states = Json::parse(text ? *text : "");
                 if (!states || !states->is_object()) return;
                 for (auto& [id, widget] : menu_items_) {
                     const Json& on = (*states)[id];
                     if (on.is_bool()) gtk_widget_set_sensitive(widget, on.as_bool());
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
    for (const auto& sub : bar->entries) gtk_menu_shell_append(GTK_MENU_SHELL(menubar_), build_menu(*sub));
    gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
    gtk_widget_show_all(menubar_);
    app_menu_ = bar;
    hooks_.record_menu(*bar, menubar_);
    return previous;
}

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

// A printout's orientation comes from the document the page names (landscape for the mic plot
// and the stage plot, upright for the input list and the page itself). The user chooses the
// printer (or a file) and the paper in GTK's print dialog; the engine then prints with that
// choice and no dialog of its own (a landscape page printed through the engine's dialog comes out
// blank on WebKitGTK 2.50). The choice is kept in the data folder for the next print; without
// one, the paper is the locale's. A print to a file (the tests' print target) goes there without
// a dialog, on A4 unless a choice is kept.

namespace {

// The document's orientation, and the same margin on every side: the engine does not turn the
// margins with the page, so unequal ones would leave a landscape page shorter than the page
// setup says.
void fit_page_setup(GtkPageSetup* setup, PrintDocument document) {
    gtk_page_setup_set_orientation(setup, prints_landscape(document) ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                     : GTK_PAGE_ORIENTATION_PORTRAIT);
    constexpr double kMarginMm = 6.35;
    gtk_page_setup_set_top_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, kMarginMm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, kMarginMm, GTK_UNIT_MM);
}

}  // namespace

std::string GtkHost::page_setup_file() const { return data_folder_ + "/page-setup.ini"; }
std::string GtkHost::print_settings_file() const { return data_folder_ + "/print-settings.ini"; }

GtkPageSetup* GtkHost::page_setup_for(PrintDocument document, bool to_file) const {
    // Read from the data folder itself, whoever writes it.
    GtkPageSetup* setup = gtk_page_setup_new_from_file(page_setup_file().c_str(), nullptr);
    if (!setup) {
        setup = gtk_page_setup_new();
        GtkPaperSize* paper = gtk_paper_size_new(to_file ? GTK_PAPER_NAME_A4 : nullptr);  // nullptr: the locale's
        gtk_page_setup_set_paper_size_and_default_margins(setup, paper);
        gtk_paper_size_free(paper);
    }
    fit_page_setup(setup, document);
    return setup;
}

void GtkHost::print(WebKitPrintOperation* op, PrintDocument document, const std::string& to_file) {
    // One printout at a time: a second print operation that starts while one runs takes the
    // web process down.
    if (printing_) {
        std::fprintf(stderr, "quorvel: a printout is under way; this print request is left out\n");
        return;
    }
    printing_ = true;
    g_autoptr(GtkPageSetup) setup = page_setup_for(document, !to_file.empty());
    if (!to_file.empty()) {
        g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
        g_autofree gchar* uri = g_filename_to_uri(to_file.c_str(), nullptr, nullptr);
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : to_file.c_str());
        print_with(op, settings, setup, to_file);
        return;
    }
    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new_from_file(print_settings_file().c_str(), nullptr);
    if (!settings) settings = gtk_print_settings_new();
    hooks_.choose_print_to_file(settings);

    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, GTK_WINDOW(window_));
    auto* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
    // What the engine's printing carries out.
    gtk_print_unix_dialog_set_manual_capabilities(
        chooser, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES |
                                      GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE |
                                      GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_GENERATE_PDF |
                                      GTK_PRINT_CAPABILITY_GENERATE_PS | GTK_PRINT_CAPABILITY_NUMBER_UP |
                                      GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT));
    gtk_print_unix_dialog_set_embed_page_setup(chooser, TRUE);
    // The page set-up first: the dialog shows its paper and orientation only when it selects a
    // printer, which the settings can make it do at once (once the printers are known, as on
    // every print after the first); set later, the dialog would print it but show the last one.
    gtk_print_unix_dialog_set_page_setup(chooser, setup);
    gtk_print_unix_dialog_set_settings(chooser, settings);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);

    struct DialogPrint {
        GtkHost* host;
        WebKitPrintOperation* op;
        PrintDocument document;
    };
    auto* run = new DialogPrint{this, WEBKIT_PRINT_OPERATION(g_object_ref(op)), document};
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer p) {
                              guarded("printing", [&] {
                                  auto* run = static_cast<DialogPrint*>(p);
                                  run->host->print_dialog_answered(GTK_PRINT_UNIX_DIALOG(dialog), response, run->op,
                                                                   run->document);
                              });
                          }),
                          run, [](gpointer p, GClosure*) {
                              auto* run = static_cast<DialogPrint*>(p);
                              g_object_unref(run->op);
                              delete run;
                          }, GConnectFlags(0));
    print_dialog_ = dialog;
    gtk_widget_show(dialog);
    hooks_.press_print_when_ready();
}

void GtkHost::print_dialog_answered(GtkPrintUnixDialog* dialog, int response, WebKitPrintOperation* op,
                                    PrintDocument document) {
    g_object_ref(op);  // the dialog that holds it goes first
    print_dialog_ = nullptr;
    if (response == GTK_RESPONSE_OK) {
        g_autoptr(GtkPrintSettings) settings = gtk_print_unix_dialog_get_settings(dialog);
        g_autoptr(GtkPageSetup) setup = gtk_page_setup_copy(gtk_print_unix_dialog_get_page_setup(dialog));
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(dialog))
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        gtk_widget_destroy(GTK_WIDGET(dialog));
        // The printer, its file and the paper are kept for the next print; the pages chosen
        // belong to this one.
        if (storage_mode_ == Storage::Device) {
            g_autoptr(GtkPrintSettings) kept = gtk_print_settings_copy(settings);
            gtk_print_settings_unset(kept, GTK_PRINT_SETTINGS_PRINT_PAGES);
            gtk_print_settings_unset(kept, GTK_PRINT_SETTINGS_PAGE_RANGES);
            gtk_print_settings_to_file(kept, print_settings_file().c_str(), nullptr);
            gtk_page_setup_to_file(setup, page_setup_file().c_str(), nullptr);
        }
        fit_page_setup(setup, document);
        print_with(op, settings, setup, {});
    } else {
        gtk_widget_destroy(GTK_WIDGET(dialog));
        printing_ = false;
    }
    g_object_unref(op);
}

void GtkHost::print_with(WebKitPrintOperation* op, GtkPrintSettings* settings, GtkPageSetup* setup,
                         const std::string& to_file) {
    gtk_print_settings_set_orientation(settings, gtk_page_setup_get_orientation(setup));
    gtk_print_settings_set_paper_size(settings, gtk_page_setup_get_paper_size(setup));
    webkit_print_operation_set_print_settings(op, settings);
    webkit_print_operation_set_page_setup(op, setup);
    // The engine resolves 100vh against the window even when printing: the page learns the
    // printed page's height as a share of its width first (kept a hair short).
    const double w = gtk_page_setup_get_page_width(setup, GTK_UNIT_POINTS);
    const double h = gtk_page_setup_get_page_height(setup, GTK_UNIT_POINTS) * 0.995;
    char shape[200];
    std::snprintf(shape, sizeof shape,
                  "document.documentElement.style.setProperty('--quorvel-print-height', 'calc(100cqw * %.4f)');",
                  w > 0 ? h / w : 1.0);
    webkit_web_view_evaluate_javascript(view_, shape, -1, nullptr, nullptr, nullptr, nullptr, nullptr);

    struct PrintRun {
        GtkHost* host;
        std::string to_file;
        std::string error;
    };
    auto* run = new PrintRun{this, to_file, {}};
    g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer p) {
                         guarded("printing", [&] {
                                 static_cast<PrintRun*>(p)->error = error && error->message ? error->message : "print failed";
                         });
                     }),
                     run);
    g_signal_connect_data(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer p) {
                              guarded("printing", [&] {
                                  auto* run = static_cast<PrintRun*>(p);
                                  run->host->print_finished(run->to_file, run->error);
                                  g_object_unref(op);
                              });
                          }),
                          run, [](gpointer p, GClosure*) { delete static_cast<PrintRun*>(p); }, GConnectFlags(0));
    // Held until the printing has finished.
    g_object_ref(op);
    webkit_print_operation_print(op);
}

void GtkHost::print_finished(const std::string& to_file, const std::string& error) {
    printing_ = false;
    hooks_.maybe_throw("print");
    if (!to_file.empty()) return TestHooks::printed(to_file, error);
    if (!error.empty()) std::fprintf(stderr, "quorvel: printing failed: %s\n", error.c_str());
    hooks_.dialog_print_ended(error);
}

void GtkHost::print_page(PrintDocument document) {
    on_main([this, document]() {
        g_autoptr(WebKitPrintOperation) op = webkit_print_operation_new(view_);
        print(op, document, hooks_.print_target());
    });
}

// --- downloads ------------------------------------------------------------------------------

namespace {

// The user's download folder: $XDG_DOWNLOAD_DIR, else ~/Downloads.
std::string download_folder() { return env_or("XDG_DOWNLOAD_DIR", home_folder() + "/Downloads"); }

// One download of the page. The engine writes into a private folder of ours inside the
// download folder; when it has finished, the file is moved beside the user's other downloads
// under a name that replaces nothing.
struct PageDownload {
    GtkHost* host = nullptr;
    std::string name;          // the safe name the user will see
    std::string folder;        // the download folder
    std::string staging;       // our private folder inside it (its entry name)
    std::string error;         // set when the download failed
    bool ended = false;

    void discard_staging() {
        if (staging.empty()) return;
        auto dir = open_folder(folder);
        if (!dir) return;
        if (auto inner = open_folder(folder + "/" + staging)) ::unlinkat(inner.value->get(), name.c_str(), 0);
        ::unlinkat(dir.value->get(), staging.c_str(), AT_REMOVEDIR);
        staging.clear();
    }
};

}  // namespace

void GtkHost::download_ended(const std::string& name, bool ok, const std::string& error) {
    Json payload = Json::object();
    payload.set("name", Json(name));
    payload.set("ok", Json(ok));
    if (!ok) payload.set("error", Json(error));
    channel_->events().emit("download", payload.dump());
}

void GtkHost::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    std::string u = uri ? uri : "";
    // Only what the page itself made: blobs of its own origin and data addresses, from our view.
    const bool own = (u.rfind("blob:", 0) == 0 && host->on_origin(u.c_str() + 5)) || u.rfind("data:", 0) == 0;
    if (!own || webkit_download_get_web_view(download) != host->view_) {
        std::fprintf(stderr, "quorvel: download of %.200s refused\n", u.c_str());
        webkit_download_cancel(download);
        return;
    }
    auto* d = new PageDownload();
    d->host = host;
    g_object_set_data_full(G_OBJECT(download), "quorvel-download", d, [](gpointer p) {
        auto* d = static_cast<PageDownload*>(p);
        d->discard_staging();
        delete d;
    });
    webkit_download_set_allow_overwrite(download, FALSE);
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* dl, const gchar* suggested, gpointer p) -> gboolean {
                         return guarded("download", [&]() -> gboolean {
                             auto* d = static_cast<PageDownload*>(p);
                             d->name = safe_entry_name(suggested ? suggested : "");
                             d->folder = download_folder();
                             auto dir = open_folder(d->folder, true);
                             if (!dir) {
                                 d->error = dir.error;
                                 webkit_download_cancel(dl);
                                 return TRUE;
                             }
                             for (int attempt = 0; attempt < 8 && d->staging.empty(); ++attempt) {
                                 gchar* tmpl = g_strdup_printf(".quorvel-download-%08x", g_random_int());
                                 if (::mkdirat(dir.value->get(), tmpl, 0700) == 0) d->staging = tmpl;
                                 g_free(tmpl);
                             }
                             if (d->staging.empty()) {
                                 d->error = "cannot write in " + d->folder;
                                 webkit_download_cancel(dl);
                                 return TRUE;
                             }
                             std::string dest = d->folder + "/" + d->staging + "/" + d->name;
                             gchar* dest_uri = g_filename_to_uri(dest.c_str(), nullptr, nullptr);
                             webkit_download_set_destination(dl, dest_uri ? dest_uri : dest.c_str());
                             g_free(dest_uri);
                             return TRUE;
                         });
                     }),
                     d);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer p) {
                         guarded("download", [&] {
                             auto* d = static_cast<PageDownload*>(p);
                             if (d->error.empty()) d->error = error && error->message ? error->message : "download failed";
                         });
                     }),
                     d);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer p) {
                         guarded("download", [&] {
                             auto* d = static_cast<PageDownload*>(p);
                             if (d->ended) return;
                             d->ended = true;
                             d->host->hooks_.maybe_throw("download");
                             std::string final_name = d->name.empty() ? "download" : d->name;
                             if (d->error.empty()) {
                                 auto dir = open_folder(d->folder);
                                 auto inner = dir ? open_folder(d->folder + "/" + d->staging) : Outcome<Fd>::fail(dir.error);
                                 if (!inner) {
                                     d->error = inner.error;
                                 } else {
                                     auto placed = move_without_replacing(inner.value->get(), d->name, dir.value->get(), d->name);
                                     if (placed) final_name = *placed.value;
                                     else d->error = placed.error;
                                 }
                             }
                             d->discard_staging();
                             d->host->download_ended(final_name, d->error.empty(), d->error);
                         });
                     }),
                     d);
}

}  // namespace

std::string run_host(Builder builder, HostContext context, const RunOptions& options) {
    // The host lives until the process ends.
    auto* host = new GtkHost(std::move(builder), std::move(context), options);
    std::string error = host->start();
    delete host;
    return error;
}

}  // namespace quorvel
