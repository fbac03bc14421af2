// Files compiled into the host: the scripts of the host framework and the window icon.
#pragma once
#include <string_view>

namespace quorvel::embedded {

// A script of src/host/scripts by file name; empty when there is none.
std::string_view script(std::string_view name);
// The PNG bytes of the default window icon.
std::string_view window_icon_png();

}  // namespace quorvel::embedded
