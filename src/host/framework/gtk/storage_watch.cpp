// The storage watch: whether the data folder still takes the page's writes, told to the page; and
// the session the page keeps there.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

#include "framework/gtk/gtk_host.h"
#include "framework/json.h"
#include "framework/kept_session.h"

namespace quorvel {

namespace {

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

}  // namespace

// Every few seconds: does the data folder still take the page's writes, and is it still the
// folder at its path? The page hears of each change as a "storage" event ({persistent, why}); a
// loss waits for the page that loads next too.
void GtkHost::watch_storage() {
    std::string folder = data_folder_;
    std::function<std::optional<uint64_t>()> free_space = hooks_.free_space();
    if (!free_space) free_space = [folder] { return free_bytes_of(folder); };
    // The folder the engine was given, as it is now: the one it goes on writing wherever it moves.
    struct stat first;
    const bool known = ::stat(folder.c_str(), &first) == 0;
    auto same = [folder, known, dev = first.st_dev, ino = first.st_ino] {
        struct stat now;
        if (!known) return true;
        return ::stat(folder.c_str(), &now) == 0 && now.st_dev == dev && now.st_ino == ino;
    };
    storage_ = std::make_unique<StorageWatch>(std::move(free_space), [folder] { return folder_takes_a_write(folder); },
                                              std::move(same));
    g_timeout_add_seconds(
        2,
        [](gpointer self) -> gboolean {
            guarded("storage watch", [self] {
                auto* host = static_cast<GtkHost*>(self);
                if (auto changed = host->storage_->check()) {
                    using S = StorageWatch::State;
                    host->folder_replaced_ = *changed == S::Replaced;
                    std::fprintf(stderr, "quorvel: the data folder %s\n",
                                 *changed == S::Lasts     ? "takes writes again"
                                 : *changed == S::Stopped ? "no longer takes writes; storage lasts until exit"
                                                          : "was moved, removed or replaced; storage lasts until exit");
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
    if (!storage_->persistent()) payload.set("why", Json(storage_loss_name(storage_->state())));
    if (storage_->persistent()) channel_->events().emit("storage", payload.dump());
    else channel_->events().hold("storage", payload.dump());
}

}  // namespace quorvel

namespace quorvel {

// The session kept in the folder the engine keeps the page's data in (the data folder, or the
// copy this program runs on), read as the window opens and given to each document of ours as
// it starts: the page reads it at once, as it reads its local storage.
void GtkHost::open_kept_session(WebKitUserContentManager* ucm) {
    kept_ucm_ = ucm;
    if (storage_mode_ == Storage::Memory || web_data_folder_.empty()) return;
    kept_folder_ = Fd(::open(web_data_folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!kept_folder_) return;
    auto kept = read_kept_session(kept_folder_.get());
    if (kept) show_kept_session(*kept.value);
    else if (!kept.error.empty()) std::fprintf(stderr, "quorvel: the session kept in the data folder cannot be read: %s\n", kept.error.c_str());
}

void GtkHost::show_kept_session(const std::optional<std::string>& text) {
    if (!kept_ucm_) return;
    if (kept_script_) {
        webkit_user_content_manager_remove_script(kept_ucm_, kept_script_);
        webkit_user_script_unref(kept_script_);
        kept_script_ = nullptr;
    }
    if (!text) return;
    // Bytes that are not UTF-8 (a damaged file) become U+FFFD: the page reads the rest, and keeps a
    // text it cannot read aside.
    g_autofree char* valid = g_utf8_make_valid(text->data(), gssize(text->size()));
    const std::string script = "if (window.__QUORVEL__) window.__QUORVEL__.app.keptSession = " + json_quote(valid) + ";";
    const std::string own = std::string(hosts::kOrigin) + "/*";
    const char* const only[] = {own.c_str(), nullptr};
    kept_script_ = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only, nullptr);
    webkit_user_content_manager_add_script(kept_ucm_, kept_script_);
}

// A page call's thread. The data folder's own checks hold: a folder that was replaced takes
// nothing (the next start would not read it), and a full or read-only one refuses the write.
std::string GtkHost::keep_session(const std::optional<std::string>& text) {
    std::lock_guard<std::mutex> one(keeping_);
    if (!kept_folder_) return "Quorvel cannot use its data folder";
    if (folder_replaced_) return "the data folder was moved, removed or replaced while Quorvel ran";
    const std::string error = text ? keep_session_beneath(kept_folder_.get(), *text) : drop_kept_session(kept_folder_.get());
    if (!error.empty()) return error;
    // A document loaded from now on (the page's return after its process ended) starts with it.
    on_main([this, text] { show_kept_session(text); });
    return {};
}

}  // namespace quorvel
