#include "framework/user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel {

namespace {

std::string absolute_or(const std::string& path, const std::string& fallback) {
    return !path.empty() && path[0] == '/' ? path : fallback;
}

std::string sys_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes `path` and its missing parents (mode 0700), following links on the way.
bool make_folders(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash))) return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string config_folder(const std::string& xdg_config_home, const std::string& home) {
    return absolute_or(xdg_config_home, home + "/.config") + "/" + kUserFolderName;
}

std::string runtime_folder(const std::string& xdg_runtime_dir, const std::string& xdg_cache_home,
                           const std::string& home) {
    if (!xdg_runtime_dir.empty() && xdg_runtime_dir[0] == '/') return xdg_runtime_dir + "/" + kUserFolderName;
    return absolute_or(xdg_cache_home, home + "/.cache") + "/" + kUserFolderName + "/runtime";
}

Outcome<Fd> open_own_folder(const std::string& path, bool private_only) {
    using R = Outcome<Fd>;
    auto split = split_folder(path);
    if (!split || split->first.empty() || split->first[0] != '/') return R::fail("not a folder path: " + path);
    const auto& [parent_path, name] = *split;
    if (!make_folders(parent_path)) return R::fail(sys_error("cannot make the folder " + parent_path));
    Fd parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return R::fail(sys_error("cannot open the folder " + parent_path));
    if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        return R::fail(sys_error("cannot make the folder " + path));
    Fd folder(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) {
        if (errno == ELOOP || errno == ENOTDIR) return R::fail("not a folder (a link, or a file, stands there): " + path);
        return R::fail(sys_error("cannot open the folder " + path));
    }
    struct stat st;
    if (::fstat(folder.get(), &st) != 0) return R::fail(sys_error("cannot look at the folder " + path));
    if (st.st_uid != ::geteuid()) return R::fail("the folder " + path + " belongs to another user");
    if (private_only && (st.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
        return R::fail(sys_error("cannot make the folder " + path + " private"));
    return R::ok(std::move(folder));
}

std::string socket_name_for(int folder) {
    struct stat st;
    if (::fstat(folder, &st) != 0) return {};
    char name[80];
    std::snprintf(name, sizeof name, "data-%llx-%llx.socket", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return name;
}

std::string move_kept_file(int from, int to, const std::string& name, uint64_t max_bytes) {
    struct stat st;
    if (::fstatat(to, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
    auto text = read_regular_file(from, name, max_bytes);
    if (!text) return text.error;
    const std::string error = write_file_beneath(to, name, std::vector<uint8_t>(text.value->begin(), text.value->end()));
    if (!error.empty()) return error;
    if (::unlinkat(from, name.c_str(), 0) != 0 && errno != ENOENT && errno != EROFS && errno != EACCES && errno != EPERM)
        return sys_error("cannot take " + name + " out of its old folder");
    return {};
}

}  // namespace quorvel
