// File work that cannot be steered by links, special files or a swapped folder: folders are
// opened one component at a time without following links, files beneath them with openat.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// Owns one file descriptor.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_ = -1;
};

// A value or the text of what went wrong.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::string error;
    static Outcome ok(T v) { return {std::move(v), {}}; }
    static Outcome fail(std::string e) { return {std::nullopt, std::move(e)}; }
    explicit operator bool() const { return value.has_value(); }
};

// The largest file the host reads for the page: the biggest page file the page can write (the
// page itself with the largest session embedded) with room to spare.
constexpr uint64_t kMaxReadBytes = 64ull * 1024 * 1024;

// Opens an absolute folder path one component at a time, refusing any component that is a
// symbolic link. `create` makes missing components (mode 0700 for the last, 0755 above).
Outcome<Fd> open_folder(const std::string& path, bool create = false);

// Splits "/a/b/c.json" into "/a/b" and "c.json"; nothing for a path without a file name.
std::optional<std::pair<std::string, std::string>> split_folder(const std::string& path);

// Why the file of status `st`, named `name`, is not read (not a regular file, or larger than
// `max_bytes`); empty when it is.
std::string refusal_of_file(const struct stat& st, const std::string& name, uint64_t max_bytes = kMaxReadBytes);

// Reads a regular file beneath `folder` (never a link, FIFO, device or folder) of at most
// `max_bytes`, streaming its bytes once.
Outcome<std::string> read_regular_file(int folder, const std::string& name, uint64_t max_bytes = kMaxReadBytes);

// Replaces (or creates) `name` beneath `folder` so that it holds either its old contents or
// exactly `bytes`: a temporary of our own naming, flushed, renamed over the name (a link of that
// name is replaced, not followed), then the folder flushed so that the new name survives a power
// cut. Stale temporaries that an interrupted save left behind in the folder are removed first.
std::string write_file_beneath(int folder, const std::string& name, const std::vector<uint8_t>& bytes);

// Whether a folder entry is one of our save temporaries.
bool is_save_temporary(const std::string& name);
// Removes our save temporaries in `folder` that no save of this process is writing and that
// have not changed for `min_age_seconds`. Returns how many it removed.
int remove_stale_temporaries(int folder, int min_age_seconds = 60);

// Moves `from` (beneath `from_folder`) into `to_folder` under `wanted`, or "stem (1).ext",
// "stem (2).ext", ... when that name is taken; never replaces an existing entry. Gives the name
// used.
Outcome<std::string> move_without_replacing(int from_folder, const std::string& from, int to_folder,
                                            const std::string& wanted);

// "stem (n).ext" for n > 0 ("name (n)" without an ending).
std::string numbered_name(const std::string& name, int n);

// A name suggested from outside made safe as one entry of a folder: no separators or control
// characters, no leading dots or blanks, at most 200 bytes (keeping the ending), never empty:
// `fallback` where nothing is left.
std::string safe_entry_name(const std::string& suggested, const std::string& fallback = "download");

}  // namespace quorvel
