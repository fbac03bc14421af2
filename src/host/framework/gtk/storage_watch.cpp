// The storage watch: whether the data folder still takes the page's writes, told to the page.
#include <fcntl.h>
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

}  // namespace quorvel
