#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "assets/serve.h"
#include "context/host_context.h"
#include "framework/resources.h"
#include "plugins/base64.h"
#include "plugins/path_scope.h"
#include "plugins/plugins.h"

namespace quorvel {

bool write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp_template = dir + "." + name + ".XXXXXX";
    std::vector<char> tmp(tmp_template.begin(), tmp_template.end());
    tmp.push_back('\0');
    int fd = mkstemp(tmp.data());
    if (fd < 0) return fail("cannot write " + path);
    // Keep the permissions of the file being replaced; a new file gets the usual 0666 & ~umask.
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            close(fd);
            unlink(tmp.data());
            errno = saved;
            return fail("cannot write " + path);
        }
        done += size_t(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        int saved = errno;
        unlink(tmp.data());
        errno = saved;
        return fail("cannot write " + path);
    }
    if (rename(tmp.data(), path.c_str()) != 0) {
        int saved = errno;
        unlink(tmp.data());
        errno = saved;
        return fail("cannot write " + path);
    }
    return true;
}

namespace {

struct OpenFile : ResourceTable::Resource {
    int fd = -1;
    ~OpenFile() override {
        if (fd >= 0) close(fd);
    }
};

class FsPlugin : public Plugin {
public:
    std::string module() const override { return "fs"; }

    bool invoke(const Call& call, Reply reply) override {
        const Json& a = call.args;
        const std::string& op = call.operation;
        if (op == "write_file" || op == "read_text_file" || op == "open") {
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
            else if (op == "read_text_file") read_text_file(t.path, reply);
            else open_file(t.path, a["options"], reply);
            return true;
        }
        if (op == "write") {
            auto res = env_->resources.get(int(a["rid"].as_number(-1)));
            auto* f = dynamic_cast<OpenFile*>(res.get());
            auto bytes = a["data"].is_string() ? base64_decode(a["data"].as_string()) : std::nullopt;
            if (!f) return reply(CallResult::failure("no such open file")), true;
            if (!bytes) return reply(CallResult::failure("file data must be base64 text")), true;
            size_t done = 0;
            while (done < bytes->size()) {
                ssize_t n = ::write(f->fd, bytes->data() + done, bytes->size() - done);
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
        std::string error;
        if (!write_file_atomically(path, *bytes, &error)) return reply(CallResult::failure(error));
        reply(CallResult::success());
    }

    void read_text_file(const std::string& path, Reply& reply) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return reply(CallResult::failure("cannot read " + path + ": " + std::strerror(errno)));
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return reply(CallResult::failure("cannot read " + path));
        reply(CallResult::success(Json(utf8_sanitize(bytes))));
    }

    void open_file(const std::string& path, const Json& options, Reply& reply) {
        // Handles are for writing only: reading goes through read_text_file.
        int flags = O_WRONLY | O_CLOEXEC;
        if (options["append"].as_bool(false)) flags |= O_APPEND;
        if (options["create"].as_bool(true)) flags |= O_CREAT;
        if (options["truncate"].as_bool(!options["append"].as_bool(false))) flags |= O_TRUNC;
        if (options["createNew"].as_bool(false)) flags |= O_CREAT | O_EXCL;
        auto f = std::make_shared<OpenFile>();
        f->fd = ::open(path.c_str(), flags, 0666);
        if (f->fd < 0) return reply(CallResult::failure("cannot open " + path + ": " + std::strerror(errno)));
        reply(CallResult::success(Json(double(env_->resources.add(f)))));
    }
};

}  // namespace

std::unique_ptr<Plugin> make_fs_plugin() { return std::make_unique<FsPlugin>(); }

}  // namespace quorvel
