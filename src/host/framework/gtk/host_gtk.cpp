// GTK 3 / WebKitGTK 4.1 back end of the host framework: start-up, the data folder this program
// claims (or the copy it runs on), later starts handing their files over, and the run's end. The
// back end's other rooms are named in gtk_host.h; what only the end-to-end tests use is in
// test_hooks.cpp.
// pkg-config: gtk+-3.0 webkit2gtk-4.1 (libsoup-3.0 comes with it)
#include <fcntl.h>
#include <glib-unix.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/gtk/gtk_host.h"
#include "framework/trace.h"
#include "framework/user_folders.h"

namespace quorvel {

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

namespace {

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

}  // namespace

// --- start-up ---------------------------------------------------------------------------

std::string GtkHost::start() {
    trace_point("host run");
    const std::string& identifier = context_.config.identifier;
    // The program's name is the window's class on X11 and its app id on Wayland, which the
    // desktop entry's StartupWMClass matches.
    g_set_prgname(identifier.c_str());
    if (!gtk_init_check(nullptr, nullptr)) return "cannot open the display (is DISPLAY set?)";
    gdk_set_program_class(identifier.c_str());
    // The page is written left to right and not translated: its menus and dialogs stay so under a
    // right-to-left locale too.
    gtk_widget_set_default_direction(GTK_TEXT_DIR_LTR);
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
    // (missing, not a regular file, larger than the host reads) ends with status 1 (the window
    // that takes it says so too).
    bool unreadable = false;
    for (const auto& f : options_.files) {
        g_autoptr(GFile) file = g_file_new_for_commandline_arg(f.c_str());
        // A file that cannot be read is named on standard error too (the window that reports it
        // may be another program's), and still handed on, so that the page says so.
        g_autofree char* local = g_file_get_path(file);
        if (local) {
            // Non-blocking, so that a FIFO never holds the start.
            Fd fd(::open(local, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
            struct stat st;
            std::string refusal = !fd || ::fstat(fd.get(), &st) != 0 ? std::string("cannot open ") + f + ": " + std::strerror(errno)
                                                                      : refusal_of_file(st, f);
            if (!refusal.empty()) {
                std::fprintf(stderr, "quorvel: %s\n", refusal.c_str());
                unreadable = true;
            }
        }
        g_autofree char* uri = g_file_get_uri(file);
        args.emplace_back(uri);
    }
    // SIGTERM (a logout, a shutdown) ends the program as a quit does, from the main loop. Taken
    // before the data folder is, so that the folder is let go whenever it comes.
    g_unix_signal_add(SIGTERM, [](gpointer self) -> gboolean {
        guarded("termination", [self] { static_cast<GtkHost*>(self)->terminate(); });
        return G_SOURCE_CONTINUE;
    }, this);
    if (!remote && claim_data_folder({args.begin() + 1, args.end()})) end(unreadable ? 1 : 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = g_application_run(G_APPLICATION(app_), int(args.size()), argv.data());
    if (!error_.empty()) {
        let_folders_go();
        return error_;
    }
    // Without a window the running program took the files.
    if (!window_) end(status != 0 || unreadable ? 1 : 0);
    // Calls still running end first; their answers go nowhere.
    workers_->stop();
    end(0);
}

void GtkHost::end(int status) {
    let_folders_go();
    std::fflush(stdout);
    std::exit(status);
}

// The copy of the data folder goes, and the folder's socket and lock.
void GtkHost::let_folders_go() {
    remove_copy();
    handovers_.reset();
    lock_.release();
}

// The page saves what it holds unsaved, as for Save in the question before closing (nobody is
// asked), and the window closes; a page that does not answer within a few seconds, or a second
// SIGTERM, does not hold the end up.
void GtkHost::terminate() {
    if (!window_ || window_gone_) return g_application_quit(G_APPLICATION(app_));
    auto close = [this] {
        if (!window_gone_) gtk_widget_destroy(window_);
    };
    if (terminating_) return close();
    terminating_ = true;
    if (!on_origin(webkit_web_view_get_uri(view_)) || !webkit_web_view_get_is_web_process_responsive(view_)) return close();
    g_timeout_add_seconds(5, [](gpointer self) -> gboolean {
        guarded("termination", [self] { static_cast<GtkHost*>(self)->terminate(); });
        return G_SOURCE_REMOVE;
    }, this);
    ask_page("return typeof saveUnsavedWork === 'function' ? Promise.resolve(saveUnsavedWork()).then(String) : '';",
             [close](std::optional<std::string> saved) {
                 if (saved != "saved") std::fprintf(stderr, "quorvel: ending on SIGTERM; the page's unsaved work may be lost\n");
                 close();
             });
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
    // The socket stands in the user's runtime folder, under the data folder's own name; where no
    // runtime folder can be had, beside the lock, as later starts that cannot have one look too.
    SocketPlace socket;
    const std::string runtime = runtime_folder(env_or("XDG_RUNTIME_DIR", ""), env_or("XDG_CACHE_HOME", ""), home_folder());
    auto sockets = open_own_folder(runtime, true);
    if (sockets && folder) socket = {sockets.value->get(), socket_name_for(folder.get())};
    else if (!sockets) std::fprintf(stderr, "quorvel: %s; the data folder's socket stands beside its lock\n", sockets.error.c_str());
    // The holder may be starting (its socket not set up yet), ending (its socket closed, its lock
    // still held) or busy with other calls: all of them last moments, so the lock is tried again
    // for a while. A holder that cannot take files says so at once.
    const gint64 give_up = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
    std::string why = "cannot open it";
    while (folder) {
        lock_ = FolderLock::take(folder.get(), true, socket);
        if (lock_.state() == FolderLock::State::Held) {
            if (!lock_.error().empty()) {
                listen_error_ = lock_.error();
                std::fprintf(stderr, "quorvel: %s in the data folder %s; later starts open windows of their own, which keep nothing\n",
                             listen_error_.c_str(), data_folder_.c_str());
            }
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
        // The holder's answer comes from a thread of its own; a holder that has stopped answering
        // altogether takes minutes.
        const Handover handed = hand_over(folder.get(), addresses, 120 * 1000, socket);
        if (handed.result == Handover::Result::Taken) return true;
        why = handed.why;
        if (handed.result == Handover::Result::Never || g_get_monotonic_time() > give_up) break;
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

// Later starts that find the lock taken hand their files over on its socket, read on a thread of
// their own (handover_server.h) and opened here. Once the window has gone no more are taken: they
// wait for the lock instead.
void GtkHost::listen_for_later_starts() {
    if (lock_.listener() < 0) return;
    handovers_ = std::make_unique<HandoverServer>(lock_.listener(), [this](std::shared_ptr<TakenHandover> call) {
        on_main([this, call] {
            // Taken only when the later start still waits to hear so: one that gave up has opened
            // a window of its own.
            if (!handovers_ || !call->answer()) return;
            std::vector<GFile*> files;
            for (const auto& a : call->addresses()) files.push_back(g_file_new_for_uri(a.c_str()));
            if (files.empty()) g_application_activate(G_APPLICATION(app_));
            else g_application_open(G_APPLICATION(app_), files.data(), int(files.size()), "");
            for (GFile* f : files) g_object_unref(f);
        });
    });
    if (!handovers_->running()) {
        handovers_.reset();
        listen_error_ = "cannot take calls on " + std::string(kSocketName);
        std::fprintf(stderr, "quorvel: %s; later starts open windows of their own, which keep nothing\n", listen_error_.c_str());
        lock_.stop_listening(listen_error_);
    }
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


std::string run_host(Builder builder, HostContext context, const RunOptions& options) {
    // The host lives until the process ends.
    auto* host = new GtkHost(std::move(builder), std::move(context), options);
    std::string error = host->start();
    delete host;
    return error;
}

}  // namespace quorvel
