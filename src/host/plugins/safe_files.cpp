#include "plugins/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace quorvel {

Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.release();
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

namespace {

std::string sys_error(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string random_suffix(size_t n) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char raw[32];
    if (n > sizeof raw) n = sizeof raw;
    if (getrandom(raw, n, 0) != ssize_t(n)) {
        for (size_t i = 0; i < n; ++i) raw[i] = (unsigned char)(std::rand());
    }
    std::string s;
    for (size_t i = 0; i < n; ++i) s += kAlphabet[raw[i] % (sizeof kAlphabet - 1)];
    return s;
}

constexpr const char* kTempPrefix = ".quorvel-save-";
constexpr const char* kTempSuffix = ".tmp";

// Names of the temporaries that saves of this process are writing now.
std::mutex g_temp_mutex;
std::set<std::string> g_temps_in_progress;

struct TempInProgress {
    std::string name;
    explicit TempInProgress(std::string n) : name(std::move(n)) {
        std::lock_guard<std::mutex> lock(g_temp_mutex);
        g_temps_in_progress.insert(name);
    }
    ~TempInProgress() {
        std::lock_guard<std::mutex> lock(g_temp_mutex);
        g_temps_in_progress.erase(name);
    }
};

}  // namespace

std::optional<std::pair<std::string, std::string>> split_folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return std::nullopt;
    std::string name = path.substr(slash + 1);
    if (name == "." || name == "..") return std::nullopt;
    return std::make_pair(slash == 0 ? std::string("/") : path.substr(0, slash), name);
}

Outcome<Fd> open_folder(const std::string& path, bool create) {
    if (path.empty() || path[0] != '/') return Outcome<Fd>::fail("not an absolute folder: " + path);
    Fd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return Outcome<Fd>::fail(sys_error("cannot open /"));
    size_t i = 1;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return Outcome<Fd>::fail("folder with a parent-folder component: " + path);
        int fd = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            bool last = path.find_first_not_of('/', j) == std::string::npos;
            if (::mkdirat(dir.get(), part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST)
                return Outcome<Fd>::fail(sys_error("cannot create " + path));
            fd = ::openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR)
                return Outcome<Fd>::fail("not a folder (or a link to one): " + path.substr(0, j));
            return Outcome<Fd>::fail(sys_error("cannot open " + path.substr(0, j)));
        }
        dir = Fd(fd);
    }
    return Outcome<Fd>::ok(std::move(dir));
}

std::string refusal_of_file(const struct stat& st, const std::string& name, uint64_t max_bytes) {
    if (!S_ISREG(st.st_mode)) return "not a regular file: " + name;
    if (uint64_t(st.st_size) > max_bytes)
        return "file too large: " + name + " has " + std::to_string(st.st_size) + " bytes, at most " +
               std::to_string(max_bytes) + " are read";
    return {};
}

Outcome<std::string> read_regular_file(int folder, const std::string& name, uint64_t max_bytes) {
    using R = Outcome<std::string>;
    // Non-blocking, so that a FIFO can never hold the open until a writer appears.
    Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ELOOP) return R::fail("not a regular file (a link): " + name);
        return R::fail(sys_error("cannot read " + name));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return R::fail(sys_error("cannot read " + name));
    if (std::string refusal = refusal_of_file(st, name, max_bytes); !refusal.empty()) return R::fail(refusal);
    // Back to blocking reads for a regular file.
    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    std::string out;
    // A byte over the size: the read that finds the end needs no larger buffer (a copy of the
    // whole file, as large as the bound) of its own.
    out.resize(size_t(st.st_size) + 1);
    size_t have = 0;
    for (;;) {
        if (have == out.size()) {
            // The file may have grown since fstat: read on, within the limit.
            if (out.size() >= max_bytes + 1) break;
            out.resize(std::min<uint64_t>(max_bytes + 1, std::max<uint64_t>(out.size() * 2, 4096)));
        }
        ssize_t n = ::read(fd.get(), &out[have], out.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return R::fail(sys_error("cannot read " + name));
        if (n == 0) break;
        have += size_t(n);
    }
    if (have > max_bytes)
        return R::fail("file too large: " + name + " grew past " + std::to_string(max_bytes) + " bytes while read");
    out.resize(have);
    return R::ok(std::move(out));
}

bool is_save_temporary(const std::string& name) {
    const size_t p = std::strlen(kTempPrefix), s = std::strlen(kTempSuffix);
    return name.size() > p + s && name.compare(0, p, kTempPrefix) == 0 &&
           name.compare(name.size() - s, s, kTempSuffix) == 0;
}

int remove_stale_temporaries(int folder, int min_age_seconds) {
    int dup = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dup < 0) return 0;
    DIR* d = ::fdopendir(dup);
    if (!d) {
        ::close(dup);
        return 0;
    }
    std::vector<std::string> stale;
    const time_t now = ::time(nullptr);
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (!is_save_temporary(name)) continue;
        {
            std::lock_guard<std::mutex> lock(g_temp_mutex);
            if (g_temps_in_progress.count(name)) continue;
        }
        struct stat st;
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime < min_age_seconds) continue;
        stale.push_back(name);
    }
    ::closedir(d);
    int removed = 0;
    for (const auto& name : stale)
        if (::unlinkat(folder, name.c_str(), 0) == 0) ++removed;
    return removed;
}

std::string write_file_beneath(int folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    remove_stale_temporaries(folder);
    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    mode_t mode;
    struct stat st;
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    std::string tmp;
    Fd fd;
    for (int attempt = 0; attempt < 8 && !fd; ++attempt) {
        tmp = kTempPrefix + random_suffix(12) + kTempSuffix;
        fd = Fd(::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd && errno != EEXIST) return sys_error("cannot write " + name);
    }
    if (!fd) return sys_error("cannot write " + name);
    TempInProgress guard(tmp);
    auto fail = [&](const std::string& what) {
        std::string e = sys_error(what);
        ::unlinkat(folder, tmp.c_str(), 0);
        return e;
    };
    ::fchmod(fd.get(), mode);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("cannot write " + name);
        done += size_t(n);
    }
    if (::fsync(fd.get()) != 0) return fail("cannot write " + name);
    if (::close(fd.release()) != 0) return fail("cannot write " + name);
    if (::renameat(folder, tmp.c_str(), folder, name.c_str()) != 0) return fail("cannot write " + name);
    // The rename lives in the folder: flush it too.
    ::fsync(folder);
    return {};
}

std::string numbered_name(const std::string& name, int n) {
    if (n <= 0) return name;
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    return stem + " (" + std::to_string(n) + ")" + ext;
}

Outcome<std::string> move_without_replacing(int from_folder, const std::string& from, int to_folder,
                                            const std::string& wanted) {
    for (int n = 0; n < 10000; ++n) {
        std::string candidate = numbered_name(wanted, n);
        if (::renameat2(from_folder, from.c_str(), to_folder, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            ::fsync(to_folder);
            return Outcome<std::string>::ok(candidate);
        }
        if (errno != EEXIST) return Outcome<std::string>::fail(sys_error("cannot store " + candidate));
    }
    return Outcome<std::string>::fail("cannot store " + wanted + ": every numbered name is taken");
}

std::string safe_entry_name(const std::string& suggested, const std::string& fallback) {
    std::string s;
    for (unsigned char c : suggested) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') s += '_';
        else s += char(c);
    }
    size_t start = s.find_first_not_of(". \t");
    s = start == std::string::npos ? "" : s.substr(start);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    constexpr size_t kMax = 200;
    if (s.size() > kMax) {
        size_t dot = s.rfind('.');
        std::string ext = dot != std::string::npos && s.size() - dot <= 16 ? s.substr(dot) : "";
        std::string stem = s.substr(0, kMax - ext.size());
        // Do not leave half of a UTF-8 sequence at the cut.
        while (!stem.empty() && (static_cast<unsigned char>(stem.back()) & 0xC0) == 0x80) stem.pop_back();
        if (!stem.empty() && static_cast<unsigned char>(stem.back()) >= 0xC0) stem.pop_back();
        s = stem + ext;
    }
    return s.empty() ? fallback : s;
}

}  // namespace quorvel
