#include "framework/data_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel {

namespace {

constexpr const char* kHandoverName = "quorvel-open 1";
// The most of the lock's note that is read.
constexpr uint64_t kMaxNoteBytes = 4096;

std::string sys_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// The socket's place, with the lock's folder for "the lock's own".
SocketPlace resolved(int folder, const SocketPlace& socket) {
    return {socket.folder < 0 ? folder : socket.folder, socket.name};
}

// The address of the socket, reached through its folder's descriptor: short whatever the folder's
// path, and the folder that was opened, whatever its path leads to since.
bool socket_address(const SocketPlace& socket, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const int n = std::snprintf(address->sun_path, sizeof address->sun_path, "/proc/self/fd/%d/%s", socket.folder,
                                socket.name.c_str());
    return n > 0 && size_t(n) < sizeof address->sun_path;
}

// Waits for `events` on `fd` until `deadline` (of monotonic_ms); false when the time ran out.
bool wait_for(int fd, short events, int64_t deadline) {
    for (;;) {
        const int64_t left = deadline - monotonic_ms();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// Clears the socket's name for a program that holds the lock. What stands there is taken away
// where that is safe: a socket (left by a program that ended) or a link (removed, never
// followed), a file or special file of this user's, an empty folder. Empty when the name is free,
// else why it is not.
std::string make_way_for_socket(const SocketPlace& socket) {
    const int folder = socket.folder;
    const char* name = socket.name.c_str();
    struct stat st;
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : sys_error(std::string("cannot look at ") + name);
    if (S_ISDIR(st.st_mode)) {
        if (::unlinkat(folder, name, AT_REMOVEDIR) == 0) return {};
        if (errno == ENOTEMPTY || errno == EEXIST) return std::string("a folder that is not empty stands at ") + name;
        return sys_error(std::string("cannot remove the folder at ") + name);
    }
    if (!S_ISSOCK(st.st_mode) && !S_ISLNK(st.st_mode) && st.st_uid != ::geteuid())
        return std::string("another user's file stands at ") + name;
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return {};
    return sys_error(std::string("cannot remove what stands at ") + name);
}

// Writes the lock's note (listening_note) over what it held.
void write_note(int lock, const std::string& note) {
    if (::ftruncate(lock, 0) != 0) return;
    const std::string line = note + "\n";
    for (size_t done = 0; done < line.size();) {
        const ssize_t n = ::pwrite(lock, line.data() + done, line.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

int64_t monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

const char* storage_name(Storage storage) {
    switch (storage) {
        case Storage::Device: return "device";
        case Storage::ReadOnly: return "read-only";
        case Storage::InUse: return "in-use";
        case Storage::Memory: break;
    }
    return "memory";
}

FolderLock FolderLock::take(int folder, bool listen, const SocketPlace& place) {
    FolderLock l;
    struct stat st;
    // The holder takes the lock's file away as it ends: a lock had on a file no longer in the
    // folder is nobody's, and the folder's own file is opened again.
    for (int attempt = 0;; ++attempt) {
        // A link or anything else that is not a plain file in the lock's place is taken away
        // first: the lock never reaches out of the folder.
        if (::fstatat(folder, kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
            ::unlinkat(folder, kLockName, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
        l.lock_ = Fd(::openat(folder, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
        if (!l.lock_) {
            l.error_ = sys_error(std::string("cannot open ") + kLockName);
            return l;
        }
        if (::fstat(l.lock_.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            l.error_ = std::string(kLockName) + " is not a plain file";
            return l;
        }
        if (::flock(l.lock_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) l.state_ = State::Taken;
            else l.error_ = sys_error(std::string("cannot lock ") + kLockName);
            return l;
        }
        struct stat named;
        if (::fstatat(folder, kLockName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            break;
        if (attempt == 100) {
            l.error_ = std::string(kLockName) + " keeps being replaced";
            return l;
        }
    }
    l.state_ = State::Held;
    l.folder_ = Fd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!listen) return l;
    // Until the socket is set up the note is empty: a later start that reads it meanwhile tries
    // again.
    write_note(l.lock_.get(), "");
    const SocketPlace socket = resolved(folder, place);
    l.error_ = make_way_for_socket(socket);
    sockaddr_un address;
    if (l.error_.empty()) {
        l.listener_ = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // Only this user may call: the socket's own mode is set before it takes calls, whatever
        // the folder's (which only this user can write, so nothing can stand in its place since).
        if (!l.listener_ || !socket_address(socket, &address) ||
            ::bind(l.listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::fchmodat(socket.folder, socket.name.c_str(), 0600, 0) != 0 || ::listen(l.listener_.get(), 16) != 0) {
            l.error_ = sys_error("cannot listen on " + socket.name);
            l.listener_ = Fd();
        } else if (::fstatat(socket.folder, socket.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            l.socket_folder_ = Fd(::fcntl(socket.folder, F_DUPFD_CLOEXEC, 0));
            l.socket_name_ = socket.name;
            l.socket_ino_ = st.st_ino;
        }
    }
    // Held all the same without a socket: later starts read why and run on their own at once.
    write_note(l.lock_.get(), l.error_.empty() ? std::string(kListening) : kNotListening + l.error_);
    return l;
}

std::string listening_note(int folder) {
    auto note = read_regular_file(folder, kLockName, kMaxNoteBytes);
    if (!note) return {};
    std::string text = std::move(*note.value);
    if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

void FolderLock::stop_listening(const std::string& why) {
    listener_ = Fd();
    if (!why.empty()) write_note(lock_.get(), kNotListening + why);
}

void FolderLock::release() {
    if (state_ != State::Held) return;
    listener_ = Fd();
    struct stat st;
    if (socket_folder_ && ::fstatat(socket_folder_.get(), socket_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISSOCK(st.st_mode) && st.st_ino == socket_ino_)
        ::unlinkat(socket_folder_.get(), socket_name_.c_str(), 0);
    struct stat held;
    if (folder_ && ::fstat(lock_.get(), &held) == 0 && ::fstatat(folder_.get(), kLockName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == held.st_dev && st.st_ino == held.st_ino)
        ::unlinkat(folder_.get(), kLockName, 0);
    lock_ = Fd();
    socket_folder_ = Fd();
    folder_ = Fd();
    state_ = State::Failed;
}

std::string handover_message(const std::vector<std::string>& addresses) {
    const std::string head = std::string(kHandoverName) + "\n";
    // The last addresses that fit, taken from the end.
    size_t size = head.size() + 1, first = addresses.size();
    while (first > 0 && addresses.size() - first < kMaxHandoverFiles &&
           size + addresses[first - 1].size() + 1 <= kMaxHandoverBytes) {
        size += addresses[--first].size() + 1;
    }
    std::string m = head;
    for (size_t i = first; i < addresses.size(); ++i) m += addresses[i] + "\n";
    return m + "\n";
}

HandoverReader::Status HandoverReader::feed(const char* data, size_t size) {
    for (size_t i = 0; i < size && status_ == Status::More; ++i) {
        if (++total_ > kMaxHandoverBytes) {
            status_ = Status::Refused;
            break;
        }
        const char c = data[i];
        if (c != '\n') {
            // Addresses are escaped: no control characters in them.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) status_ = Status::Refused;
            else line_ += c;
            continue;
        }
        if (!named_) {
            named_ = line_ == kHandoverName;
            if (!named_) status_ = Status::Refused;
        } else if (line_.empty()) {
            status_ = Status::Done;
        } else if (addresses_.size() == kMaxHandoverFiles) {
            status_ = Status::Refused;
        } else {
            addresses_.push_back(line_);
        }
        line_.clear();
    }
    return status_;
}

bool peer_is_this_user(int connection) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

Handover hand_over(int folder, const std::vector<std::string>& addresses, int wait_ms, const SocketPlace& place) {
    using R = Handover::Result;
    const int64_t deadline = monotonic_ms() + wait_ms;
    const auto not_now = [](std::string why) { return Handover{R::NotNow, std::move(why)}; };
    const auto never = [](std::string why) { return Handover{R::Never, std::move(why)}; };
    const SocketPlace socket = resolved(folder, place);
    struct stat st;
    const bool none = ::fstatat(socket.folder, socket.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    if (none || !S_ISSOCK(st.st_mode)) {
        const std::string there = none ? "no socket to hand over to" : socket.name + " is not a socket";
        // The holder says whether it listens once it has set its socket up; until then its
        // socket is still to come.
        const std::string note = listening_note(folder);
        if (note.rfind(kNotListening, 0) == 0)
            return never("the program running takes no files: " + note.substr(std::strlen(kNotListening)));
        if (note == kListening) return never(there);
        return not_now(there + " yet");
    }
    sockaddr_un address;
    if (!socket_address(socket, &address)) return never("the socket's address is too long");
    Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!s) return never(sys_error("cannot make a socket"));
    if (::connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Refused: the holder has stopped listening (it is ending) or the name went a moment ago
        // (it is starting). Full: many calls are waiting before this one.
        if (errno == ECONNREFUSED || errno == ENOENT) return not_now(sys_error("cannot reach the program running"));
        if (errno == EAGAIN) return not_now("the program running has too many calls waiting");
        if (errno != EINPROGRESS) return never(sys_error("cannot reach the program running"));
        if (!wait_for(s.get(), POLLOUT, deadline)) return never("the program running does not answer");
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &err, &len);
        if (err != 0) {
            errno = err;
            return not_now(sys_error("cannot reach the program running"));
        }
    }
    if (!peer_is_this_user(s.get())) return never("the socket belongs to another user");
    // Turned away (among many calls, or after the holder's time for one ran out): the holder
    // closes the call before reading it all or before answering.
    const std::string message = handover_message(addresses);
    for (size_t done = 0; done < message.size();) {
        const ssize_t n = ::send(s.get(), message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!wait_for(s.get(), POLLOUT, deadline)) return never("the program running does not answer");
        } else {
            return not_now(sys_error("the program running turned the call away"));
        }
    }
    std::string answer;
    char buf[64];
    while (answer.size() < std::strlen(kHandoverTaken)) {
        const ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
        if (n > 0) answer.append(buf, size_t(n));
        else if (n == 0) return not_now("the program running turned the call away");
        else if (errno == EINTR) continue;
        else if (errno != EAGAIN) return not_now(sys_error("the program running turned the call away"));
        else if (!wait_for(s.get(), POLLIN, deadline)) return never("the program running does not answer");
    }
    if (answer != kHandoverTaken) return never("the program running answered " + answer);
    return {R::Taken, {}};
}

namespace {

std::string copy_file(int from, int to, const std::string& name, uint64_t* left) {
    Fd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in) return sys_error("cannot read " + name);
    struct stat st;
    if (::fstat(in.get(), &st) != 0) return sys_error("cannot read " + name);
    if (!S_ISREG(st.st_mode)) return {};  // swapped for something else since it was listed
    Fd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return sys_error("cannot copy " + name);
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return sys_error("cannot read " + name);
        if (n == 0) break;
        if (uint64_t(n) > *left) return "the data folder holds too much to copy";
        *left -= uint64_t(n);
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return sys_error("cannot copy " + name);
            done += w;
        }
    }
    return {};
}

std::string copy_tree(int from, int to, uint64_t* left, int depth) {
    if (depth > 32) return "the data folder is nested too deep to copy";
    const int listing = ::openat(from, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return sys_error("cannot list the data folder");
    DIR* d = ::fdopendir(listing);
    if (!d) {
        ::close(listing);
        return sys_error("cannot list the data folder");
    }
    std::vector<std::pair<std::string, bool>> entries;  // name, folder
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || (depth == 0 && (name == kLockName || name == kSocketName))) continue;
        struct stat st;
        if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) entries.emplace_back(name, true);
        else if (S_ISREG(st.st_mode)) entries.emplace_back(name, false);
    }
    ::closedir(d);
    for (const auto& [name, folder] : entries) {
        if (!folder) {
            if (std::string e = copy_file(from, to, name, left); !e.empty()) return e;
            continue;
        }
        Fd sub_from(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub_from) continue;  // swapped for a link since it was listed
        if (::mkdirat(to, name.c_str(), 0700) != 0) return sys_error("cannot copy " + name);
        Fd sub_to(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub_to) return sys_error("cannot copy " + name);
        if (std::string e = copy_tree(sub_from.get(), sub_to.get(), left, depth + 1); !e.empty()) return e;
    }
    return {};
}

}  // namespace

std::string copy_folder_tree(int from, int to, uint64_t max_bytes) {
    uint64_t left = max_bytes;
    return copy_tree(from, to, &left, 0);
}

void remove_stale_copies(int parent, const std::string& prefix) {
    const int listing = ::openat(parent, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const auto& name : names) {
        struct stat st;
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        Fd copy(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!copy) continue;
        const FolderLock unused = FolderLock::take(copy.get(), false);
        if (unused.state() == FolderLock::State::Held) remove_tree(parent, name);
    }
}

void remove_tree(int parent, const std::string& name) {
    if (::unlinkat(parent, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM)) return;
    Fd dir(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir) {
        const int listing = ::openat(dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
            std::vector<std::string> names;
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
            ::closedir(d);
            for (const auto& n : names) remove_tree(dir.get(), n);
        } else if (listing >= 0) {
            ::close(listing);
        }
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace quorvel
