#include "framework/app.h"

#include <cctype>

namespace quorvel {

namespace {
std::string lower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::optional<Accelerator> parse_accelerator(const std::string& text) {
    Accelerator a;
    std::vector<std::string> parts;
    std::string body = text;
    bool plus_key = body.size() >= 2 && body.compare(body.size() - 2, 2, "++") == 0;
    if (plus_key) body.pop_back();  // "Ctrl++": the key is "+"
    size_t i = 0;
    while (i <= body.size()) {
        size_t j = body.find('+', i);
        if (j == std::string::npos) j = body.size();
        parts.push_back(body.substr(i, j - i));
        i = j + 1;
    }
    if (plus_key && !parts.empty() && parts.back().empty()) parts.back() = "+";
    if (parts.empty()) return std::nullopt;
    for (size_t k = 0; k + 1 < parts.size(); ++k) {
        std::string m = lower(parts[k]);
        if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") a.ctrl = true;
        else if (m == "shift") a.shift = true;
        else if (m == "alt" || m == "option") a.alt = true;
        else if (m == "super" || m == "cmd" || m == "command" || m == "meta") a.super = true;
        else return std::nullopt;
    }
    std::string key = parts.back();
    if (key.empty()) return std::nullopt;
    if (key.size() == 1) {
        char c = key[0];
        if (std::isalpha(static_cast<unsigned char>(c))) key = std::string(1, char(std::toupper(c)));
        else if (!std::isdigit(static_cast<unsigned char>(c)) && std::string(",./;'[]\\-=`+").find(c) == std::string::npos)
            return std::nullopt;
    } else {
        std::string k = lower(key);
        static const char* const kNamed[] = {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11",
                                             "f12", "escape", "tab", "space", "enter", "backspace", "delete",
                                             "home", "end", "pageup", "pagedown", "up", "down", "left", "right"};
        bool known = false;
        for (const char* n : kNamed) known = known || k == n;
        if (!known) return std::nullopt;
        key[0] = char(std::toupper(static_cast<unsigned char>(key[0])));
    }
    a.key = key;
    return a;
}

std::string accelerator_label(const Accelerator& a) {
    std::string s;
    if (a.super) s += "Super+";
    if (a.ctrl) s += "Ctrl+";
    if (a.shift) s += "Shift+";
    if (a.alt) s += "Alt+";
    return s + a.key;
}

std::vector<std::string> with_access_keys(const std::vector<std::string>& labels, const std::vector<bool>& fixed) {
    std::string taken;  // lower-case ASCII letters and digits
    auto key_of = [](const std::string& l) -> char {
        for (size_t i = 0; i + 1 < l.size(); ++i) {
            if (l[i] != '_') continue;
            if (l[i + 1] == '_') { ++i; continue; }
            return char(std::tolower(static_cast<unsigned char>(l[i + 1])));
        }
        return 0;
    };
    for (size_t i = 0; i < labels.size(); ++i)
        if (i < fixed.size() && fixed[i])
            if (char k = key_of(labels[i])) taken += k;
    std::vector<std::string> out;
    for (size_t i = 0; i < labels.size(); ++i) {
        const std::string& l = labels[i];
        if (i < fixed.size() && fixed[i]) {
            out.push_back(l);
            continue;
        }
        auto free_at = [&](size_t at) {
            const unsigned char c = static_cast<unsigned char>(l[at]);
            return c < 0x80 && std::isalnum(c) && taken.find(char(std::tolower(c))) == std::string::npos;
        };
        size_t at = std::string::npos;
        for (size_t j = 0; j < l.size() && at == std::string::npos; ++j)
            if ((j == 0 || l[j - 1] == ' ') && free_at(j)) at = j;
        for (size_t j = 0; j < l.size() && at == std::string::npos; ++j)
            if (free_at(j)) at = j;
        std::string text;
        for (size_t j = 0; j < l.size(); ++j) {
            if (j == at) text += '_';
            text += l[j];
            if (l[j] == '_') text += '_';
        }
        if (at != std::string::npos) taken += char(std::tolower(static_cast<unsigned char>(l[at])));
        out.push_back(std::move(text));
    }
    return out;
}

bool valid_event_name(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c >= 0x80) continue;  // letters of other scripts
        if (std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_') continue;
        return false;
    }
    return true;
}

MenuHandle App::create_item(const std::string& id, const std::string& label, bool enabled,
                            const std::string& accelerator) {
    if (id.empty()) throw HostError("a menu item needs an id");
    auto n = std::make_shared<MenuNode>();
    n->kind = MenuNode::Kind::Item;
    n->id = id;
    n->label = label;
    n->enabled = enabled;
    n->accelerator = accelerator;
    return n;
}

MenuHandle App::create_separator() {
    auto n = std::make_shared<MenuNode>();
    n->kind = MenuNode::Kind::Separator;
    return n;
}

MenuHandle App::create_predefined(MenuNode::Kind kind) {
    auto n = std::make_shared<MenuNode>();
    n->kind = kind;
    switch (kind) {
        case MenuNode::Kind::CloseWindow: n->label = "_Close"; n->accelerator = "Ctrl+W"; break;
        case MenuNode::Kind::Quit: n->label = "_Quit"; n->accelerator = "Ctrl+Q"; break;
        case MenuNode::Kind::About: n->label = "_About Quorvel"; break;
        case MenuNode::Kind::Cut: n->label = "Cu_t"; n->accelerator = "Ctrl+X"; break;
        case MenuNode::Kind::Copy: n->label = "_Copy"; n->accelerator = "Ctrl+C"; break;
        case MenuNode::Kind::Paste: n->label = "_Paste"; n->accelerator = "Ctrl+V"; break;
        case MenuNode::Kind::SelectAll: n->label = "Select _All"; n->accelerator = "Ctrl+A"; break;
        default: throw HostError("not a predefined menu item");
    }
    return n;
}

MenuHandle App::create_submenu(const std::string& title, bool enabled, std::vector<MenuHandle> entries) {
    auto n = std::make_shared<MenuNode>();
    n->kind = MenuNode::Kind::Submenu;
    n->label = title;
    n->enabled = enabled;
    n->entries = std::move(entries);
    return n;
}

MenuHandle App::create_menu(std::vector<MenuHandle> submenus) {
    for (const auto& s : submenus)
        if (!s || s->kind != MenuNode::Kind::Submenu) throw HostError("a menu bar holds submenus only");
    auto n = std::make_shared<MenuNode>();
    n->kind = MenuNode::Kind::Bar;
    n->entries = std::move(submenus);
    return n;
}

}  // namespace quorvel
