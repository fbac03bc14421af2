#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "assets/serve.h"
#include "context/host_context.h"
#include "plugins/base64.h"
#include "plugins/path_scope.h"
#include "plugins/plugins.h"
#include "plugins/safe_files.h"

namespace quorvel {

namespace {

// The most files one folder write holds.
constexpr size_t kMaxFolderFiles = 64;

// The picked path's folder, opened without following links, and the file's name in it.
Outcome<std::pair<Fd, std::string>> open_parent(const std::string& path) {
    using R = Outcome<std::pair<Fd, std::string>>;
    auto split = split_folder(path);
    if (!split) return R::fail("not a file path: " + path);
    auto dir = open_folder(split->first);
    if (!dir) return R::fail(dir.error);
    return R::ok({std::move(*dir.value), split->second});
}

// The file module's refusals, against which every path the page names is held.
PathTest path_test(const OperationEnv& env) { return PathTest(file_deny_patterns(), env.home); }

// The call's path, checked against the scope and the user's picks; nothing (after the refusal
// has been replied) when it may not be used.
std::optional<std::string> checked_path(OperationEnv& env, const Call& call, Reply& reply) {
    const Json& path = call.args["path"];
    if (!path.is_string()) {
        reply(CallResult::failure("missing path"));
        return std::nullopt;
    }
    PathTest::Result t = path_test(env).check(path.as_string(), env.picks);
    if (!t.allowed) {
        reply(CallResult::failure(t.error));
        return std::nullopt;
    }
    return t.path;
}

void write_file(const std::string& path, const Json& a, Reply& reply) {
    auto bytes = a["data"].is_string() ? base64_decode(a["data"].as_string()) : std::nullopt;
    if (!bytes) return reply(CallResult::failure("file data must be base64 text"));
    if (bytes->size() > kMaxReadBytes)
        return reply(CallResult::failure("file too large to write: " + std::to_string(bytes->size()) + " bytes"));
    auto parent = open_parent(path);
    if (!parent) return reply(CallResult::failure(parent.error));
    std::string error = write_file_beneath(parent.value->first.get(), parent.value->second, *bytes);
    if (!error.empty()) return reply(CallResult::failure(error));
    reply(CallResult::success());
}

// A folder of files at the picked path (`requested` as the page names it, `path` as the scope
// prepared it): made there unless a folder of that name is there already, holding each file of
// `files` ([{name, data}], data in base64) under its name. A link in the folder's place is
// refused, not followed, and so is a link of a file's name inside it (it is replaced). Every
// name must be one entry of the folder as the user would see it (safe_entry_name leaves it as
// it is), no two alike; all are checked, and all the data decoded, before anything is written.
void write_folder(const std::string& requested, const std::string& path, const Json& files, Reply& reply) {
    if (!files.is_array() || files.items().empty()) return reply(CallResult::failure("no files to write"));
    if (files.items().size() > kMaxFolderFiles)
        return reply(CallResult::failure("too many files: at most " + std::to_string(kMaxFolderFiles)));
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    std::set<std::string> names;
    uint64_t total = 0;
    for (const Json& f : files.items()) {
        const std::string name = f["name"].is_string() ? f["name"].as_string() : "";
        if (name.empty() || name == "." || name == ".." || safe_entry_name(name) != name || is_save_temporary(name))
            return reply(CallResult::failure("not a file name: " + name));
        if (!names.insert(name).second) return reply(CallResult::failure("a file name given twice: " + name));
        auto bytes = f["data"].is_string() ? base64_decode(f["data"].as_string()) : std::nullopt;
        if (!bytes) return reply(CallResult::failure("file data must be base64 text"));
        total += bytes->size();
        if (total > kMaxReadBytes)
            return reply(CallResult::failure("files too large to write: more than " + std::to_string(kMaxReadBytes) + " bytes"));
        out.emplace_back(name, std::move(*bytes));
    }
    struct stat st;
    auto picked = requested_path(requested);
    if (picked && ::lstat(picked->c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return reply(CallResult::failure("not a folder (or a link to one): " + *picked));
    auto parent = open_parent(path);
    if (!parent) return reply(CallResult::failure(parent.error));
    const int up = parent.value->first.get();
    const std::string& folder = parent.value->second;
    const bool made = ::mkdirat(up, folder.c_str(), 0755) == 0;
    if (!made && errno != EEXIST)
        return reply(CallResult::failure("cannot make the folder " + path + ": " + std::strerror(errno)));
    Fd dir(::openat(up, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) {
        const int err = errno;
        if (made) ::unlinkat(up, folder.c_str(), AT_REMOVEDIR);
        if (err == ELOOP || err == ENOTDIR) return reply(CallResult::failure("not a folder (or a link to one): " + path));
        return reply(CallResult::failure("cannot open the folder " + path + ": " + std::strerror(err)));
    }
    // A write that fails (a full disk, a folder that cannot be written) takes back what this
    // call made: the files that were not there before, and the folder when it made it.
    std::vector<std::string> made_files;
    for (const auto& [name, bytes] : out) {
        struct stat before;
        const bool existed = ::fstatat(dir.get(), name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
        std::string error = write_file_beneath(dir.get(), name, bytes);
        if (!error.empty()) {
            for (const auto& m : made_files) ::unlinkat(dir.get(), m.c_str(), 0);
            if (made && ::unlinkat(up, folder.c_str(), AT_REMOVEDIR) == 0) error += "; the folder was removed";
            else if (!made_files.empty()) error += "; the files it had written were removed";
            return reply(CallResult::failure(error));
        }
        if (!existed) made_files.push_back(name);
    }
    reply(CallResult::success());
}

// The file's bytes go back as base64, whose size does not depend on what they hold (as JSON
// text a NUL byte would take six); the page decodes them as UTF-8.
void read_text_file(const std::string& path, Reply& reply) {
    auto parent = open_parent(path);
    if (!parent) return reply(CallResult::failure(parent.error));
    auto bytes = read_regular_file(parent.value->first.get(), parent.value->second);
    if (!bytes) return reply(CallResult::failure(bytes.error));
    std::string encoded = base64_encode(*bytes.value);
    bytes.value.reset();
    reply(CallResult::success(Json(std::move(encoded))));
}

}  // namespace

void fs_write_file(OperationEnv& env, const Call& call, Reply reply) {
    if (auto path = checked_path(env, call, reply)) write_file(*path, call.args, reply);
}

void fs_write_folder(OperationEnv& env, const Call& call, Reply reply) {
    if (auto path = checked_path(env, call, reply)) write_folder(call.args["path"].as_string(), *path, call.args["files"], reply);
}

void fs_read_text_file(OperationEnv& env, const Call& call, Reply reply) {
    if (auto path = checked_path(env, call, reply)) read_text_file(*path, reply);
}

}  // namespace quorvel
