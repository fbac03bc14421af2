// The host context: Z85 and the invoke key, the version, the policy, the opener pattern, the
// grant with command admission, and the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "assets/packer.h"
#include "context/host_context.h"
#include "embedded/embedded.h"
#include "framework/operations.h"
#include "framework/z85.h"
#include "menu.h"
#include "plugins/plugins.h"
#include "startup.h"

namespace quorvel {
namespace {

TEST(Z85, EncodesAndDecodes) {
    // The published example of the encoding.
    std::vector<uint8_t> hello = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85_encode(hello), "HelloWorld");
    EXPECT_EQ(z85_decode("HelloWorld"), hello);
    // Every 4 bytes become 5 characters, so four zero bytes give "00000" and no bytes give "".
    EXPECT_EQ(z85_encode({0, 0, 0, 0}), "00000");
    EXPECT_EQ(z85_encode({0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
    EXPECT_EQ(z85_encode({}), "");

    // Encoding gives an empty optional when the length is not a multiple of 4, here 3.
    EXPECT_FALSE(z85_encode({1, 2, 3})) << "length must be a multiple of 4";
    // Refused: a length that is not a multiple of 5, a space, a group one above the value "%nSc0"
    // decodes to (four 0xFF bytes), which no longer fits in 32 bits, and a character outside the
    // alphabet.
    for (const char* bad : {"Hell", "Hello Worl", "%nSc1", "\"0000"}) EXPECT_FALSE(z85_decode(bad)) << bad;
}

// Sixteen random bytes encode to 16 / 4 × 5 = 20 characters that decode back to 16 bytes; fifty
// draws are all different.
TEST(Z85, InvokeKeysAre20CharactersAndFreshEachTime) {
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        std::string k = draw_invoke_key();
        ASSERT_EQ(k.size(), 20u);
        auto raw = z85_decode(k);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->size(), 16u);
        keys.insert(k);
    }
    EXPECT_EQ(keys.size(), 50u);
    EXPECT_TRUE(constant_time_equal("abc", "abc"));
    EXPECT_FALSE(constant_time_equal("abc", "abd"));
    // A longer text sharing the whole prefix does not compare equal.
    EXPECT_FALSE(constant_time_equal("abc", "abcd"));
}

// The window's background is packed into one number so that swapped channels show: 10 + 12 × 256 +
// 15 × 65536 = 986122.
TEST(HostConfig, Identity) {
    HostConfig c = build_host_config();
    EXPECT_EQ(c.product_name, "Quorvel");
    EXPECT_EQ(c.identifier, "com.velmarsund.quorvel");
    ASSERT_EQ(c.windows.size(), 1u);
    const auto& w = c.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.title, "Quorvel");
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(1320, 860));
    EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(900, 600));
    EXPECT_TRUE(w.dark_theme);
    EXPECT_EQ(w.background.r + w.background.g * 256 + w.background.b * 65536, 10 + 12 * 256 + 15 * 65536);
    SemVer v = parse_semver(c.version);
    EXPECT_EQ(std::make_tuple(v.major, v.minor, v.patch), std::make_tuple(1u, 0u, 0u));
}

// Each case lists the arguments and the expected automation flag, files, number of warnings and
// help flag.
TEST(HostConfig, CommandLine) {
    struct Case {
        std::vector<std::string> args;
        bool automation;
        std::vector<std::string> files;
        size_t warnings;
        bool help = false;
    };
    // "--" ends the options, so what follows is a file; a lone "-" is a file; an unknown option
    // such as "--new-window" or "-help" only adds a warning; an empty argument is dropped; "-h"
    // and "--help" set help while files are still collected.
    const Case cases[] = {
        {{}, false, {}, 0},
        {{"--automation"}, true, {}, 0},
        {{"/a/plot.json", "--automation", "b.html"}, true, {"/a/plot.json", "b.html"}, 0},
        {{"--", "--automation", "-x.json"}, false, {"--automation", "-x.json"}, 0},
        {{"--new-window", "-", "plot.json"}, false, {"-", "plot.json"}, 1},
        {{""}, false, {}, 0},
        {{"-h"}, false, {}, 0, true},
        {{"plot.json", "--help"}, false, {"plot.json"}, 0, true},
        {{"--", "-h"}, false, {"-h"}, 0},
        {{"-help"}, false, {}, 1},
    };
    for (const auto& c : cases) {
        CommandLine line = parse_command_line(c.args);
        EXPECT_EQ(line.help, c.help) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.automation, c.automation) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.files, c.files) << ::testing::PrintToString(c.args);
        EXPECT_EQ(line.warnings.size(), c.warnings) << ::testing::PrintToString(c.args);
    }
}

// Two programs on one data folder are one program; on different folders, never.
TEST(HostConfig, InstanceIdGoesWithTheDataFolder) {
    // mkdtemp needs a writable template array; the folder is removed at the end.
    char tmpl[] = "/tmp/quorvel-instance-XXXXXX";
    const std::string home = mkdtemp(tmpl);
    const std::string id = "com.velmarsund.quorvel";
    // Without an override the folder is home/.local/share/<id>; an override gets the id appended.
    EXPECT_EQ(data_folder(id, "", home), home + "/.local/share/" + id);
    EXPECT_EQ(data_folder(id, "/x/data", home), "/x/data/" + id);

    // The default folder, spelled with a doubled slash and a trailing slash as well, gives the
    // plain id, so the path is normalised before it is compared.
    EXPECT_EQ(instance_id(id, data_folder(id, "", home), home), id);
    EXPECT_EQ(instance_id(id, data_folder(id, home + "/.local//share/", home), home), id);
    // Any other folder gives its own derived id; a trailing slash on the same folder does not
    // change it.
    const std::string a = instance_id(id, data_folder(id, home + "/a", home), home);
    const std::string b = instance_id(id, data_folder(id, home + "/b", home), home);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, instance_id(id, data_folder(id, home + "/a/", home), home));
    // A folder reached through a link is the folder itself.
    std::filesystem::create_directories(home + "/a/" + id);
    std::filesystem::create_directory_symlink(home + "/a", home + "/link");
    EXPECT_EQ(instance_id(id, data_folder(id, home + "/link", home), home), a);
    // A valid application id: dot-separated elements of letters, digits, "_" and "-", none
    // starting with a digit.
    for (const std::string& made : {a, b}) {
        // A derived id is the plain id, then ".d", then 16 more characters: id.size() + 2 + 16 =
        // id.size() + 18, made only of lowercase letters, digits and dots.
        EXPECT_EQ(made.rfind(id + ".d", 0), 0u) << made;
        EXPECT_EQ(made.size(), id.size() + 18) << made;
        EXPECT_EQ(made.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.", 0), std::string::npos) << made;
    }
    std::filesystem::remove_all(home);
}

// Versions have three numeric parts with an optional pre-release after "-" and build after "+";
// missing or extra parts, leading zeros, an empty or zero-led numeric pre-release, a "v" prefix,
// trailing space and letters all throw std::invalid_argument.
TEST(HostConfig, SemanticVersions) {
    for (const char* good : {"1.0.0", "0.0.1", "10.20.30", "1.0.0-alpha.1", "1.0.0+build.5", "1.0.0-rc.1+x"})
        EXPECT_NO_THROW(parse_semver(good)) << good;
    for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "v1.0.0", "1.0.0 ", "a.b.c"})
        EXPECT_THROW(parse_semver(bad), std::invalid_argument) << bad;
}

TEST(HostConfig, PolicyListsTheTwelveDirectivesInOrder) {
    std::string csp = content_security_policy();
    std::vector<std::string> names;
    // Splits the policy on "; " and keeps each piece's first word: "default-src 'self'; script-src
    // …" gives "default-src", then "script-src".
    size_t i = 0;
    while (i < csp.size()) {
        size_t j = csp.find("; ", i);
        std::string piece = csp.substr(i, j == std::string::npos ? std::string::npos : j - i);
        names.push_back(piece.substr(0, piece.find(' ')));
        // The last piece has no "; " after it, so the index jumps to the end.
        i = j == std::string::npos ? csp.size() : j + 2;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "font-src", "img-src",
                                               "media-src", "connect-src", "worker-src", "object-src", "base-uri",
                                               "form-action", "frame-ancestors"}));
    // No inline script runs but the page's own, each named by its hash.
    const std::string scripts = csp.substr(csp.find("script-src "), csp.find(';', csp.find("script-src ")) - csp.find("script-src "));
    // It must start with self and wasm-unsafe-eval and then at least one sha256 hash; no
    // unsafe-inline and, further down, no nonce anywhere.
    EXPECT_EQ(scripts.rfind("script-src 'self' 'wasm-unsafe-eval' 'sha256-", 0), 0u) << scripts;
    EXPECT_EQ(scripts.find("unsafe-inline"), std::string::npos);
    // The last two directives are both 'none' and sit next to each other at the end.
    EXPECT_NE(csp.find("; form-action 'none'; frame-ancestors 'none'"), std::string::npos);
    // The fonts are the page's own: no font host.
    EXPECT_NE(csp.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
    EXPECT_NE(csp.find("font-src 'self' data:;"), std::string::npos);
    // Connections may go to the page's own origin and to exactly these two remote origins, in this
    // order.
    EXPECT_NE(csp.find("connect-src 'self' https://api.anthropic.com https://relay.velmarsund.com;"),
              std::string::npos);
    EXPECT_EQ(csp.find("nonce"), std::string::npos);
}

TEST(OpenerPattern, AcceptsOnlyHttpsOnTheTwoSites) {
    const std::string pattern = opener_pattern();
    struct Case {
        const char* url;
        bool allowed;
    };
    // Allowed: https with a lowercase host that is one of the two sites or a subdomain of one,
    // followed by nothing or a path. Refused: other schemes or letter case, ports, user info,
    // hosts that merely contain or extend a site's name, a query with no slash before it, a
    // backslash, a line break, a leading space and the empty text.
    const Case cases[] = {
        {"https://quorvel.app", true},
        {"https://quorvel.app/", true},
        {"https://quorvel.app/terms?x=1#y", true},
        {"https://www.quorvel.app/app", true},
        {"https://a.b-c.quorvel.app/", true},
        {"https://velmarsund.com/contact", true},
        {"https://cloud.velmarsund.com", true},
        {"http://quorvel.app/", false},
        {"HTTPS://quorvel.app/", false},
        {"https://QUORVEL.APP/", false},
        {"https://Www.quorvel.app/", false},
        {"https://quorvel.app:443/", false},
        {"https://user@quorvel.app/", false},
        {"https://user:pw@quorvel.app/", false},
        {"https://quorvel.app.evil.com/", false},
        {"https://quorvel.appx/", false},
        {"https://quorvelxapp/", false},
        {"https://evilquorvel.app/", false},
        {"https://evil.com/quorvel.app", false},
        {"https://quorvel.app?x", false},
        {"https://quorvel.app\\@evil.com", false},
        {"https://quorvel.app/\nhttps://evil.com", false},
        {" https://quorvel.app/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)//https://quorvel.app/", false},
        {"data:text/html,https://quorvel.app/", false},
        {"mailto:hello@quorvel.app", false},
        {"quorvel://localhost/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(opener_allows(pattern, c.url), c.allowed) << c.url;
}

// The grant names exactly the operations of the host's table, once each, for local content in the
// window "main"; and those are exactly what the host's page scripts call (each as a
// "module|operation" literal). That the host carries out each of them is the command channel's test.
TEST(Grant, AdmitsTheTableWhichIsWhatThePageScriptsCall) {
    PageGrant g = build_page_grant();
    EXPECT_EQ(g.window, "main");
    const std::set<std::string>& granted = g.operations;
    std::set<std::string> table;
    for (const auto& op : host_operations()) {
        // Each key must be new to the set, so a duplicated table entry fails here; each entry has
        // a handler and find_operation returns that very entry.
        EXPECT_TRUE(table.insert(operation_key(op.module, op.operation)).second) << op.module << "|" << op.operation;
        EXPECT_TRUE(op.handler) << op.module << "|" << op.operation;
        EXPECT_EQ(find_operation(op.module, op.operation), &op);
    }
    EXPECT_EQ(granted, table);
    std::set<std::string> called;
    // Calls in the page scripts are found as single-quoted "module|operation" literals of
    // lowercase letters and underscores.
    const std::regex literal("'([a-z_]+\\|[a-z_]+)'");
    for (const char* name : {"internals.js", "core.js", "dialog.js", "fs.js", "opener.js", "opener-page.js"}) {
        const std::string text(embedded::script(name));
        ASSERT_FALSE(text.empty()) << name;
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) called.insert((*it)[1]);
    }
    // Equality in both directions: no script calls an operation outside the table, and no table
    // entry goes uncalled.
    EXPECT_EQ(called, table);
}

TEST(Grant, CommandAdmission) {
    PageGrant g = build_page_grant();
    const std::string origin = "quorvel://localhost";
    struct Case {
        const char* key;
        const char* window;
        const char* url;
        bool admitted;
    };
    // Admitted only for a granted key spelled exactly, from window "main", at a URL whose origin
    // is exactly the local one; path, query and fragment do not matter, while letter case, a port,
    // a host suffix, other schemes and an empty URL all refuse.
    const Case cases[] = {
        {"dialog|save", "main", "quorvel://localhost/", true},
        {"dialog|open", "main", "quorvel://localhost/index.html?x#y", true},
        {"fs|write_file", "main", "quorvel://localhost", true},
        {"fs|read_text_file", "main", "quorvel://localhost/terms.html", true},
        {"opener|open_url", "main", "quorvel://localhost/", true},
        {"event|listen", "main", "quorvel://localhost/", true},
        {"webview|print", "main", "quorvel://localhost/", true},
        // outside the grant: nothing carries these out
        {"dialog|message", "main", "quorvel://localhost/", false},
        {"dialog|confirm", "main", "quorvel://localhost/", false},
        {"fs|read_dir", "main", "quorvel://localhost/", false},
        {"fs|write_text_file", "main", "quorvel://localhost/", false},
        {"fs|remove", "main", "quorvel://localhost/", false},
        {"window|set_title", "main", "quorvel://localhost/", false},
        {"window|title", "main", "quorvel://localhost/", false},
        {"window|inner_size", "main", "quorvel://localhost/", false},
        {"tray|new", "main", "quorvel://localhost/", false},
        {"menu|popup", "main", "quorvel://localhost/", false},
        {"image|size", "main", "quorvel://localhost/", false},
        {"path|join", "main", "quorvel://localhost/", false},
        {"webview|toggle_devtools", "main", "quorvel://localhost/", false},
        {"app|register_listener", "main", "quorvel://localhost/", false},
        {"app|supports_multiple_windows", "main", "quorvel://localhost/", false},
        {"shell|execute", "main", "quorvel://localhost/", false},
        {"DIALOG|save", "main", "quorvel://localhost/", false},
        {"dialog|save ", "main", "quorvel://localhost/", false},
        {"dialog|save|x", "main", "quorvel://localhost/", false},
        {"save", "main", "quorvel://localhost/", false},
        {"|save", "main", "quorvel://localhost/", false},
        // another window
        {"dialog|save", "settings", "quorvel://localhost/", false},
        {"dialog|save", "Main", "quorvel://localhost/", false},
        {"dialog|save", "", "quorvel://localhost/", false},
        // remote content, also after a navigation away
        {"event|listen", "main", "https://quorvel.app/", false},
        {"dialog|save", "main", "http://127.0.0.1:8080/", false},
        {"dialog|save", "main", "quorvel://localhost.evil.com/", false},
        {"dialog|save", "main", "quorvel://localhost:80/", false},
        {"dialog|save", "main", "QUORVEL://localhost/", false},
        {"dialog|save", "main", "about:blank", false},
        {"dialog|save", "main", "data:text/html,x", false},
        {"dialog|save", "main", "", false},
    };
    for (const auto& c : cases) {
        Admission a = admit(g, c.key, CallOrigin{c.window, c.window, c.url}, origin);
        EXPECT_EQ(a.admitted, c.admitted) << c.key << " from " << c.window << " at " << c.url;
        if (!a.admitted) EXPECT_FALSE(a.error.empty());
    }
    // A key of the module|operation shape outside the grant is "not allowed", while a key without
    // that shape is "not found".
    EXPECT_EQ(admit(g, "fs|remove", {"main", "main", "quorvel://localhost/"}, origin).error, "fs|remove not allowed");
    EXPECT_EQ(admit(g, "save", {"main", "main", "quorvel://localhost/"}, origin).error, "command save not found");
}

// Records what the menu set-up builds and what the forwarder emits.
class RecordingApp : public App {
public:
    // Keeps the bar that the menu set-up installs, for the test to walk.
    std::optional<MenuHandle> set_app_menu(MenuHandle bar) override {
        bar_ = bar;
        return std::nullopt;
    }
    // Keeps the forwarder so the test can fire menu events by hand.
    void on_menu_event(std::function<void(App&, MenuEvent)> h) override { handler_ = std::move(h); }
    bool emit(const std::string& event, const std::string& payload, std::string*) override {
        emitted_.emplace_back(event, payload);
        return false;  // an emission error is dropped by the forwarder
    }
    MenuHandle bar_;
    std::function<void(App&, MenuEvent)> handler_;
    std::vector<std::pair<std::string, std::string>> emitted_;
};

// Gives one string per node, items as id|label|accelerator and the others as a fixed tag ("?" for
// any other kind), so whole menus compare as lists of strings.
std::string describe(const MenuNode& n) {
    using K = MenuNode::Kind;
    switch (n.kind) {
        case K::Item: return n.id + "|" + n.label + "|" + n.accelerator;
        case K::Separator: return "---";
        case K::CloseWindow: return "<close>";
        case K::Quit: return "<quit>";
        case K::About: return "<about>";
        case K::Cut: return "<cut>";
        case K::Copy: return "<copy>";
        case K::Paste: return "<paste>";
        case K::SelectAll: return "<select-all>";
        default: return "?";
    }
}

TEST(NativeMenu, BarItemsAndForwarding) {
    RecordingApp app;
    setup_native_menu(app);
    ASSERT_TRUE(app.bar_);
    std::vector<std::pair<std::string, std::vector<std::string>>> got;
    // Each top-level entry is a submenu; its label and its described items are collected in order.
    for (const auto& sub : app.bar_->entries) {
        EXPECT_TRUE(sub->enabled);
        std::vector<std::string> items;
        for (const auto& e : sub->entries) {
            items.push_back(describe(*e));
            EXPECT_TRUE(e->enabled);
        }
        got.emplace_back(sub->label, items);
    }
    const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
        {"File", {"new|New Session|CmdOrCtrl+N", "open|Open\u2026|CmdOrCtrl+O",
                  "open-table|Open a Spreadsheet or CSV Input List\u2026|CmdOrCtrl+Shift+O", "---",
                  "save|Save App File\u2026|CmdOrCtrl+S", "backup|Save Data Backup (.json)\u2026|CmdOrCtrl+Shift+B",
                  "input-list-xlsx|Save Input List (.xlsx)\u2026|CmdOrCtrl+Shift+E", "---",
                  "recording-reaper|Save Recording Session: REAPER Project (.RPP)\u2026|CmdOrCtrl+Shift+R",
                  "recording-template|Save Recording Session: REAPER Track Template\u2026|CmdOrCtrl+Shift+T",
                  "recording-ardour|Save Recording Session: Ardour Session\u2026|CmdOrCtrl+Shift+D",
                  "---", "print|Print\u2026|CmdOrCtrl+P", "---", "<close>", "<quit>"}},
        {"Edit", {"undo|Undo|CmdOrCtrl+Z", "redo|Redo|CmdOrCtrl+Shift+Z", "---", "duplicate|Duplicate|CmdOrCtrl+D",
                  "delete|Delete|Delete", "---", "turn-left|Turn Mic Left 15\u00b0|[",
                  "turn-right|Turn Mic Right 15\u00b0|]", "---", "<cut>", "<copy>", "<paste>", "<select-all>"}},
        {"View", {"recording-angle|Recording Angle|CmdOrCtrl+Shift+G"}},
        {"Tools", {"templates|Templates\u2026|CmdOrCtrl+Shift+L", "ai|AI Import\u2026|CmdOrCtrl+Shift+I", "---",
                   "settings|Settings\u2026|CmdOrCtrl+,"}},
        {"Help", {"shortcuts|Keyboard Shortcuts|F1", "---", "<about>"}},
    };
    EXPECT_EQ(got, expected);
    // No item takes its key before the page: the page and its text fields see every key first.
    for (const auto& sub : app.bar_->entries)
        for (const auto& e : sub->entries) EXPECT_FALSE(e->before_page) << e->id;

    // Each menu and each item has an access key of its own within its menu (Alt+F opens File).
    auto key_of = [](const std::string& label) {
        // The character after the first '_', lowercased.
        const size_t at = label.find('_');
        return at + 1 < label.size() ? char(std::tolower(static_cast<unsigned char>(label[at + 1]))) : '\0';
    };
    // The bar and each submenu are checked as separate levels, since access keys only have to
    // differ within one menu.
    std::vector<MenuHandle> levels = {app.bar_};
    for (const auto& sub : app.bar_->entries) levels.push_back(sub);
    for (const auto& level : levels) {
        std::vector<std::string> labels;
        std::vector<bool> fixed;
        for (const auto& e : level->entries) {
            if (e->kind == MenuNode::Kind::Separator) continue;
            labels.push_back(e->label);
            // Separators are skipped; any kind other than Item or Submenu is the toolkit's own and
            // keeps its key.
            fixed.push_back(e->kind != MenuNode::Kind::Item && e->kind != MenuNode::Kind::Submenu);
        }
        std::set<char> keys;
        for (const auto& l : with_access_keys(labels, fixed)) {
            EXPECT_NE(key_of(l), '\0') << l;
            EXPECT_TRUE(keys.insert(key_of(l)).second) << l << " takes a key taken before it";
        }
    }
    // A label whose first letter is free gets that letter: "File" becomes "_File".
    EXPECT_EQ(key_of(with_access_keys({"File", "Edit"}, {false, false})[0]), 'f');

    // Every own accelerator is readable.
    for (const auto& sub : app.bar_->entries)
        for (const auto& e : sub->entries)
            if (e->kind == MenuNode::Kind::Item) EXPECT_TRUE(parse_accelerator(e->accelerator)) << e->accelerator;

    // Each menu id goes out as event "menu" with the id as a JSON string, repeats included and
    // inner quotes escaped; the emission error RecordingApp reports changes nothing.
    ASSERT_TRUE(app.handler_);
    app.handler_(app, MenuEvent{"new"});
    app.handler_(app, MenuEvent{"new"});
    app.handler_(app, MenuEvent{"Not\"known"});
    EXPECT_EQ(app.emitted_, (std::vector<std::pair<std::string, std::string>>{
                                {"menu", "\"new\""}, {"menu", "\"new\""}, {"menu", "\"Not\\\"known\""}}));
}

// Access keys: a word's first letter where it is free, else a later letter, else none; the
// toolkit's own items keep theirs and a label's own underscores stay text.
TEST(NativeMenu, AccessKeys) {
    const struct {
        std::vector<std::string> labels;
        std::vector<bool> fixed;
        std::vector<std::string> expected;
    } cases[] = {
        {{"File", "Edit", "View"}, {false, false, false}, {"_File", "_Edit", "_View"}},
        {{"Save", "Save As", "Select _All"}, {false, false, true}, {"_Save", "Sa_ve As", "Select _All"}},
        {{"Cu_t", "Turn", "Tilt"}, {true, false, false}, {"Cu_t", "T_urn", "T_ilt"}},
        {{"snake_case", "s", "Ünder"}, {false, false, false}, {"_snake__case", "s", "Ü_nder"}},
        {{"A", "a", "1"}, {false, false, false}, {"_A", "a", "_1"}},
    };
    // "Save As": S is taken by Save and A by the fixed "Select _All", so the next free letter v
    // gives "Sa_ve As"; "s" finds no free letter and stays bare; "snake_case" doubles its
    // underscore so it stays text; keys ignore case, so "a" loses to "A".
    for (const auto& c : cases) EXPECT_EQ(with_access_keys(c.labels, c.fixed), c.expected);
}

// The menu bar is laid out by the page's command declarations; a layout it cannot make stops
// the set-up (and so the program) with the fault named.
TEST(NativeMenu, DeclarationsItCannotLayOut) {
    // A command that puts itself in the menu with id "save" and its own accelerator.
    const std::string command = R"({"id": "saveSession", "label": "Save", "menu": {"id": "save", "accelerator": "CmdOrCtrl+S"}})";
    const std::pair<std::string, std::string> cases[] = {
        {"not JSON", "not a JSON object"},
        {"[]", "not a JSON object"},
        {R"({"commands": [], "menuBar": []})", "no menu bar"},
        {R"({"commands": [], "menuBar": [{"items": []}]})", "a menu has no title"},
        {R"({"commands": [], "menuBar": [{"title": "File"}]})", "menu File has no items"},
        {R"({"commands": [], "menuBar": [{"title": "File", "items": ["saveSession"]}]})",
         "menu File holds \"saveSession\", which no command puts in the menu"},
        {R"({"commands": [{"id": "saveSession", "label": "Save"}], "menuBar": [{"title": "File", "items": ["saveSession"]}]})",
         "menu File holds \"saveSession\", which no command puts in the menu"},
        {R"({"commands": [{"id": "saveSession", "menu": {"id": "save", "accelerator": "CmdOrCtrl+S"}}], "menuBar": [{"title": "File", "items": ["saveSession"]}]})",
         "command saveSession has no label"},
        {R"({"commands": [)" + command + R"(], "menuBar": [{"title": "File", "items": ["saveSession", "-", "close-window", "undo"]}]})",
         "menu File holds \"undo\", which no command puts in the menu"},
    };
    // Each text has to throw HostError whose message is "the command declarations: " followed by
    // the fault; returning a bar counts as a failure.
    for (const auto& [text, fault] : cases) {
        RecordingApp app;
        try {
            declared_menu_bar(app, text);
            ADD_FAILURE() << "made a menu bar of " << text;
        } catch (const HostError& e) {
            EXPECT_EQ(std::string(e.what()), "the command declarations: " + fault) << text;
        }
    }
    RecordingApp app;
    // "-" becomes a separator and "close-window" the toolkit's close item, while the command gives
    // the item its menu id, label and accelerator; "undo" in the failing case above shows it is
    // not read as a toolkit item.
    MenuHandle bar = declared_menu_bar(
        app, R"({"commands": [)" + command + R"(], "menuBar": [{"title": "File", "items": ["saveSession", "-", "close-window"]}]})");
    ASSERT_EQ(bar->entries.size(), 1u);
    std::vector<std::string> items;
    for (const auto& e : bar->entries[0]->entries) items.push_back(describe(*e));
    EXPECT_EQ(items, (std::vector<std::string>{"save|Save|CmdOrCtrl+S", "---", "<close>"}));
}

TEST(NativeMenu, Accelerators) {
    struct Case {
        const char* text;
        const char* label;  // empty: unreadable
    };
    const Case cases[] = {
        {"CmdOrCtrl+N", "Ctrl+N"},  {"CmdOrCtrl+Shift+S", "Ctrl+Shift+S"}, {"CmdOrCtrl+,", "Ctrl+,"},
        {"CmdOrCtrl+/", "Ctrl+/"},  {"Alt+F4", "Alt+F4"},                   {"ctrl+shift+z", "Ctrl+Shift+Z"},
        {"Ctrl++", "Ctrl++"},       {"Hyper+N", ""},                        {"CmdOrCtrl+", ""},
        {"CmdOrCtrl+Banana", ""},   {"", ""},
    };
    // Modifiers are read regardless of case and shown as "Ctrl", "Shift" and "Alt"; "Ctrl++" takes
    // "+" as its key; an unknown modifier, a missing key, an unknown key name and the empty text
    // are unreadable.
    for (const auto& c : cases) {
        auto a = parse_accelerator(c.text);
        EXPECT_EQ(a ? accelerator_label(*a) : std::string(), c.label) << c.text;
    }
    // Event names may hold letters, including non-ASCII ones, and '-', '/', ':' and '_'; empty
    // names, spaces, '.' and '*' are refused.
    for (const char* ok : {"menu", "my-event", "a/b:c_d", "m\xC3\xA9nu"}) EXPECT_TRUE(valid_event_name(ok)) << ok;
    for (const char* bad : {"", "a b", "a.b", "a*"}) EXPECT_FALSE(valid_event_name(bad)) << bad;
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST(ContextThread, BuildsTheContextFromTheTableMovedIn) {
    // A one-file table is packed, unpacked and moved into the thread, which builds the whole
    // context: config, product text, grant, assets, default icon and core script.
    auto ctx = build_context_on_thread(table_from_packed(pack_table({{"/index.html", {'<', 'p', '>'}}})));
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->config.product_name, "Quorvel");
    EXPECT_EQ(ctx->product.description, "Quorvel \u2014 3D orchestral mic plotting");
    EXPECT_EQ(ctx->grant.operation_count(), build_page_grant().operation_count());
    EXPECT_TRUE(ctx->assets->get("/index.html"));
    EXPECT_TRUE(ctx->default_window_icon);
    EXPECT_FALSE(ctx->scripts.core.empty());
}

TEST(ContextThread, FailuresAndTheirTexts) {
    // The body fails: the thread's error is reported and nothing comes back.
    testing::internal::CaptureStderr();
    // When the body throws (parse_semver refuses "1.0"), the call returns an empty result and
    // writes the thread's name and the exception's text to stderr.
    auto none = build_context_on_thread(AssetTable(), kContextThreadStack, [](AssetTable) -> HostContext {
        parse_semver("1.0");
        return {};
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(none);
    EXPECT_EQ(err, "thread 'quorvel-context' failed: invalid version text \"1.0\"\n");

    // The system refuses the thread.
    try {
        // A stack of 2^62 bytes cannot be created; that failure is thrown as std::runtime_error
        // instead of being written to stderr like a failing body.
        build_context_on_thread(AssetTable(), size_t(1) << 62);
        FAIL() << "a thread with that stack cannot exist";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("unable to create thread with 8MiB stack: ", 0), 0u) << e.what();
    }
}

}  // namespace
}  // namespace quorvel
