// The native menu bar and the forwarding of its clicks to the page as the event "menu".
#pragma once
#include "framework/app.h"

namespace quorvel {

void setup_native_menu(App& app);
MenuHandle menu_item(App& app, const std::string& id, const std::string& label, const std::string& accelerator);
void forward_menu_event(App& app, MenuEvent event);

}  // namespace quorvel
