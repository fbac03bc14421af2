#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "assets/serve.h"
#include "context/host_context.h"
#include "framework/resources.h"
#include "plugins/base64.h"
#include "plugins/path_scope.h"
#include "plugins/plugins.h"
#include "plugins/safe_files.h"

namespace quorvel {

namespace {

// The most files one folder write holds.
constexpr size_t kMaxFolderFiles = 64;

struct OpenFile : ResourceTable::Resource {
    Fd fd;
};

// The picked path's folder, opened without following links, and the file's name in it.
Outcome<std::pair<Fd, std::string>> open_parent(const std::string& path) {
    using R = Outcome<std::pair<Fd, std::string>>;
    auto split = split_folder(path);
    if (!split) return R::fail("not a file path: " + path);
    auto dir = open_folder(split->first);
    if (!dir) return R::fail(dir.error);
    return R::ok({std::move(*dir.value), split->second});
}

class FsPlugin : public Plugin {
public:
    std::string module() const override { return "fs"; }

    bool invoke(const Call& call, Reply reply) override {
        const Json& a = call.args;
        const std::string& op = call.operation;
        if (op == "write_file" || op == "read_text_file" || op == "open" || op == "write_folder") {
            if (!a["path"].is_string()) {
                reply(CallResult::failure("missing path"));
                return true;
            }
            PathTest::Result t = path_test(call).check(a["path"].as_string(), env_->picks);
            if (!t.allowed) {
                reply(CallResult::failure(t.error));
                return true;
            }
            if (op == "write_file") write_file(t.path, a, reply);
            else if (op == "write_folder") write_folder(a["path"].as_string(), t.path, a["files"], reply);
            else if (op == "read_text_file") read_text_file(t.path, reply);
            else open_file(t.path, a["options"], call.caller.document, reply);
            return true;
        }
        if (op == "write") {
            auto res = env_->resources.get(int(a["rid"].as_number(-1)), call.caller.document);
            auto* f = dynamic_cast<OpenFile*>(res.get());
            auto bytes = a["data"].is_string() ? base64_decode(a["data"].as_string()) : std::nullopt;
            if (!f) return reply(CallResult::failure("no such open file")), true;
            if (!bytes) return reply(CallResult::failure("file data must be base64 text")), true;
            size_t done = 0;
            while (done < bytes->size()) {
                ssize_t n = ::write(f->fd.get(), bytes->data() + done, bytes->size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return reply(CallResult::failure(std::string("write failed: ") + std::strerror(errno))), true;
                done += size_t(n);
            }
            reply(CallResult::success(Json(double(done))));
            return true;
        }
        return false;
    }

private:
    PathTest path_test(const Call& call) const {
        std::vector<std::string> deny, allow;
        if (call.module_scope) {
            for (const auto& e : call.module_scope->deny) deny.push_back(e.path);
            for (const auto& e : call.module_scope->allow) allow.push_back(e.path);
        }
        return PathTest(deny, allow, env_->home);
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

    void open_file(const std::string& path, const Json& options, uint64_t document, Reply& reply) {
        // Handles are for writing only: reading goes through read_text_file.
        int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        if (options["append"].as_bool(false)) flags |= O_APPEND;
        if (options["create"].as_bool(true)) flags |= O_CREAT;
        if (options["truncate"].as_bool(!options["append"].as_bool(false))) flags |= O_TRUNC;
        if (options["createNew"].as_bool(false)) flags |= O_CREAT | O_EXCL;
        auto parent = open_parent(path);
        if (!parent) return reply(CallResult::failure(parent.error));
        auto f = std::make_shared<OpenFile>();
        // O_TRUNC waits until the file is known to be a regular one.
        f->fd = Fd(::openat(parent.value->first.get(), parent.value->second.c_str(), flags & ~O_TRUNC, 0666));
        if (!f->fd) return reply(CallResult::failure("cannot open " + path + ": " + std::strerror(errno)));
        struct stat st;
        if (::fstat(f->fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return reply(CallResult::failure("not a regular file: " + path));
        ::fcntl(f->fd.get(), F_SETFL, flags & (O_APPEND));
        if ((flags & O_TRUNC) && ::ftruncate(f->fd.get(), 0) != 0)
            return reply(CallResult::failure("cannot open " + path + ": " + std::strerror(errno)));
        std::string error;
        int id = env_->resources.add(f, document, &error);
        if (!id) return reply(CallResult::failure(error));
        reply(CallResult::success(Json(double(id))));
    }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace quorvel
