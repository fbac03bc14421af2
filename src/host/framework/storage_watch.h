// Whether what the page stores still reaches the disk. The engine accepts local-storage writes
// into memory whatever becomes of its files, so a data folder that fills up (or turns read-only)
// after start would lose every later edit without a word: the host watches the folder's free
// space and its own small writes there instead.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace quorvel {

class StorageWatch {
public:
    using FreeBytes = std::function<std::optional<uint64_t>()>;  // nothing when it cannot be read
    using Probe = std::function<bool()>;                          // a small write in the folder succeeded

    // Below this much free space the engine's files cannot be relied on to take a session.
    static constexpr uint64_t kMinFreeBytes = 16ull * 1024 * 1024;

    StorageWatch(FreeBytes free_bytes, Probe probe) : free_(std::move(free_bytes)), probe_(std::move(probe)) {}

    // Looks once; gives the new state (true: storage lasts) when it changed.
    std::optional<bool> check() {
        const std::optional<uint64_t> free = free_();
        const bool lasts = (!free || *free >= kMinFreeBytes) && probe_();
        if (lasts == persistent_) return std::nullopt;
        persistent_ = lasts;
        return lasts;
    }
    bool persistent() const { return persistent_; }

private:
    FreeBytes free_;
    Probe probe_;
    bool persistent_ = true;
};

}  // namespace quorvel
