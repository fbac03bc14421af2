// Whether what the page stores still reaches the disk. The engine accepts local-storage writes
// into memory whatever becomes of its files, so a data folder that fills up (or turns read-only)
// after start would lose every later edit without a word: the host watches the folder's free
// space and its own small writes there instead. The engine also keeps writing into the folder it
// opened, wherever that folder goes: one moved away, and another put at its path (a backup
// restored, a sync tool's copy), takes the page's writes where the next start never looks. So the
// host knows the folder by what it is (its device and inode), not by its path.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace quorvel {

class StorageWatch {
public:
    using FreeBytes = std::function<std::optional<uint64_t>()>;  // nothing when it cannot be read
    using Probe = std::function<bool()>;                          // a small write in the folder succeeded
    using Same = std::function<bool()>;  // the folder's path still names the folder the engine writes

    // Lasts: what the page stores reaches the folder the next start reads. Stopped: the folder
    // takes no more (full, read-only, a quota). Replaced: the folder was moved or removed, or
    // another stands at its path, so the next start does not read what is stored now.
    enum class State { Lasts, Stopped, Replaced };

    // Below this much free space the engine's files cannot be relied on to take a session.
    static constexpr uint64_t kMinFreeBytes = 16ull * 1024 * 1024;

    StorageWatch(FreeBytes free_bytes, Probe probe, Same same)
        : free_(std::move(free_bytes)), probe_(std::move(probe)), same_(std::move(same)) {}

    // Looks once; gives the new state when it changed.
    std::optional<State> check() {
        State now = State::Replaced;
        if (same_()) {
            const std::optional<uint64_t> free = free_();
            now = (!free || *free >= kMinFreeBytes) && probe_() ? State::Lasts : State::Stopped;
        }
        if (now == state_) return std::nullopt;
        state_ = now;
        return now;
    }
    State state() const { return state_; }
    bool persistent() const { return state_ == State::Lasts; }

private:
    FreeBytes free_;
    Probe probe_;
    Same same_;
    State state_ = State::Lasts;
};

// The page's word for a state that does not last: "stopped", "replaced".
inline const char* storage_loss_name(StorageWatch::State state) {
    return state == StorageWatch::State::Replaced ? "replaced" : "stopped";
}

}  // namespace quorvel
