// The folders the program keeps its own things in besides its data folder, as the XDG base
// directories name them: its settings (the print dialog's last choice) under the user's
// configuration folder, and the socket through which later starts hand their files over under the
// user's runtime folder. Plain POSIX, no toolkit.
#pragma once
#include <cstdint>
#include <string>

#include "plugins/safe_files.h"

namespace quorvel {

// The program's own folder's name in each of them.
inline constexpr const char* kUserFolderName = "quorvel";

// $XDG_CONFIG_HOME/quorvel, else ~/.config/quorvel. A relative or empty variable counts as unset.
std::string config_folder(const std::string& xdg_config_home, const std::string& home);

// $XDG_RUNTIME_DIR/quorvel; without one (unset, empty or relative), a folder in the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache), quorvel/runtime, as GLib falls back to it.
std::string runtime_folder(const std::string& xdg_runtime_dir, const std::string& xdg_cache_home,
                           const std::string& home);

// Opens the folder at `path` (absolute), made with its missing parents if need be (mode 0700).
// The folders above it are the user's own to arrange (a link among them is followed); the folder
// itself is never a link, belongs to this user and, made `private_only`, lets nobody else in
// (its mode is set to 0700 when it would).
Outcome<Fd> open_own_folder(const std::string& path, bool private_only);

// The name of the socket of the data folder open as `folder` in the runtime folder: drawn from
// what the folder is (its device and inode), so that programs of different data folders never
// meet, whatever paths lead to them.
std::string socket_name_for(int folder);

// A file the program kept in `from` before it kept it in `to`: when `to` holds no entry `name`
// and `from` holds a regular file `name` of at most `max_bytes`, it is written into `to` and
// taken out of `from` (where `from` can be written; a folder that cannot still holds it, but the
// file in `to` is read from then on). Empty when nothing was to move or it moved; else why not.
std::string move_kept_file(int from, int to, const std::string& name, uint64_t max_bytes);

}  // namespace quorvel
