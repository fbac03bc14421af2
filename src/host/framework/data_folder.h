// The data folder and the one program that writes it. The program that holds the folder's lock
// (an advisory lock on `quorvel.lock`, which the system lets go when the program ends, however it
// ends) is the one program of that folder: it listens on a socket (in the user's runtime folder,
// user_folders.h, under a name drawn from the data folder; `quorvel.socket` beside the lock where
// no place is given), and a later start that finds the lock taken hands its files to it there and
// ends. A start that can
// neither take the lock nor reach its holder, or that finds the folder read-only, runs on a
// private copy of the folder: it shows what the folder holds and writes nothing back.
// Nothing here follows a link inside the folder. Plain POSIX, no toolkit.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/safe_files.h"

namespace quorvel {

// Where the page's storage lives: the data folder itself; a copy of it, the folder being
// read-only or another program's; or memory alone, with nothing read (the folder can be neither
// made nor read). What the page stores outlasts the program only in the first.
enum class Storage { Device, ReadOnly, InUse, Memory };
// "device", "read-only", "in-use", "memory": the page's names for them.
const char* storage_name(Storage storage);

inline constexpr const char* kLockName = "quorvel.lock";
inline constexpr const char* kSocketName = "quorvel.socket";

// Where the holder's socket stands: the folder open as `folder` (-1: the lock's own folder) and
// its name there. The holder and later starts of one data folder name the same place.
struct SocketPlace {
    int folder = -1;
    std::string name = kSocketName;
};

class FolderLock {
public:
    enum class State { Held, Taken, Failed };

    // Tries once, without waiting, to take the lock of the folder open as `folder`. Held: this
    // program holds it and, when asked to `listen`, listens: what stands at the socket's name is
    // taken away first where that is safe (a socket or a link, never followed; a file or special
    // file of this user's; an empty folder), and the lock tells later starts whether it listens
    // (listening_note). Taken: another program holds it. Failed: no lock can be had here (`error`
    // says why).
    static FolderLock take(int folder, bool listen = true, const SocketPlace& socket = {});

    State state() const { return state_; }
    // Why the lock could not be had, or, held, why the program does not listen.
    const std::string& error() const { return error_; }
    // While held: the listening socket (non-blocking), -1 once listening has stopped.
    int listener() const { return listener_.get(); }
    // Later starts are refused from now on: they wait for the lock instead, or, given `why`, run
    // on their own at once. The lock stays until the program ends.
    void stop_listening(const std::string& why = {});
    // Lets the lock go as the program ends: its socket and the lock's file are taken away first
    // (each only while it is still the one this lock made).
    void release();

private:
    State state_ = State::Failed;
    std::string error_;
    Fd lock_, listener_;
    Fd folder_, socket_folder_;
    std::string socket_name_;
    ino_t socket_ino_ = 0;
};

// What the holder of the lock of the folder open as `folder` says of its socket: kListening, or
// kNotListening followed by why; empty while it sets the socket up (and when it says nothing).
std::string listening_note(int folder);
inline constexpr const char* kListening = "listening";
inline constexpr const char* kNotListening = "not listening: ";

// A later start's message: a line naming the message, then the addresses of its files one a
// line, then an empty line. The holder answers kHandoverTaken once it has them. A message holds at
// most kMaxHandoverBytes and kMaxHandoverFiles: a real start's is a few hundred bytes (a file's
// address is at most some 12 KiB, its longest path with every byte escaped). Only the last file
// given opens, so the message keeps the last addresses that fit (none when the last does not).
inline constexpr size_t kMaxHandoverBytes = 64 * 1024;
inline constexpr size_t kMaxHandoverFiles = 1000;
std::string handover_message(const std::vector<std::string>& addresses);
inline constexpr const char* kHandoverTaken = "taken\n";

// Reads a handover message as its bytes arrive, within bounds: anything else, or more than
// kMaxHandoverBytes or kMaxHandoverFiles, is refused.
class HandoverReader {
public:
    enum class Status { More, Done, Refused };
    Status feed(const char* data, size_t size);
    Status status() const { return status_; }
    const std::vector<std::string>& addresses() const { return addresses_; }

private:
    Status status_ = Status::More;
    bool named_ = false;
    size_t total_ = 0;
    std::string line_;
    std::vector<std::string> addresses_;
};

// Milliseconds of the system's steady clock.
int64_t monotonic_ms();

// Whether the peer of a connected local socket is a program of this user.
bool peer_is_this_user(int connection);

// What came of handing files over: Taken; NotNow, when the holder is setting its socket up, is
// ending (its socket closed, its lock still held) or turned the call away among many others (worth
// trying again while its lock stays taken); Never, when it cannot take them (`why`).
struct Handover {
    enum class Result { Taken, NotNow, Never };
    Result result = Result::Never;
    std::string why;
};

// Hands `addresses` to the program that holds the lock of the folder open as `folder` and waits
// at most `wait_ms` for it to say it took them.
Handover hand_over(int folder, const std::vector<std::string>& addresses, int wait_ms, const SocketPlace& socket = {});

// Copies what the folder open as `from` holds into the folder open as `to` (empty but for its
// own lock): folders and regular files, at most `max_bytes` of them in all and 32 folders deep;
// links, special files and the lock and socket of `from` are left out, never followed. Empty
// when done, else what stopped it (the copy is then partial).
std::string copy_folder_tree(int from, int to, uint64_t max_bytes);

// Removes the folders named `prefix`… beneath the folder open as `parent` that belong to this
// user and whose lock no program holds: copies whose program has ended (a folder made but not
// locked yet is taken for one too; that moment is brief).
void remove_stale_copies(int parent, const std::string& prefix);

// Removes the entry `name` beneath the folder open as `parent`, and, when it is a folder,
// everything in it; links are removed, never followed.
void remove_tree(int parent, const std::string& name);

}  // namespace quorvel
