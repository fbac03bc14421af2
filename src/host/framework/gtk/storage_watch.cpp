// The storage watch: whether the data folder still takes the page's writes, told to the page.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>

#include "framework/gtk/gtk_host.h"
#include "framework/json.h"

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
