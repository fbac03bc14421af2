// Files compiled into the host: the scripts of the host framework, the window icon, the page's
// command declarations and the licence notices.
#pragma once
#include <string_view>

namespace quorvel::embedded {

// A script of src/host/scripts by file name; empty when there is none.
std::string_view script(std::string_view name);
// The PNG bytes of the default window icon.
std::string_view window_icon_png();
// The JSON text of the page's command declarations (commands.json, written by the page's build
// from its command table), whose commands and menu bar make the native menu.
std::string_view command_declarations();
// The licences of the program and of what it carries (the package's copyright file), shown by
// Help ▸ About.
std::string_view notices();

}  // namespace quorvel::embedded
