// The file module's path test against real files in a temporary home folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "context/grant.h"
#include "plugins/path_scope.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

class PathScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvel-scope-XXXXXX";
        root_ = mkdtemp(tmpl);
        home_ = root_ + "/home";
        fs::create_directories(home_ + "/Documents");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string touch(const std::string& rel) {
        std::string p = home_ + "/" + rel;
        fs::create_directories(fs::path(p).parent_path());
        std::ofstream(p) << "x";
        return p;
    }
    PathTest test() const { return PathTest(file_deny_patterns(), home_); }
    bool allowed(const std::string& request) const { return test().check(request, picks_).allowed; }

    std::string root_, home_;
    PickedFileScope picks_;
};

TEST_F(PathScopeTest, PickedFilesOutsideTheHiddenLocations) {
    struct Case {
        const char* rel;
        bool allowed_when_picked;
    };
    const Case cases[] = {
        {"Documents/hall.json", true},
        {"hall.json", true},
        {"Documents/.hidden/deeper.json", true},  // a dot name deeper down is not refused
        {"Library/Keychains/login.keychain", true},  // other systems' folders are plain ones here
        {"AppData/Roaming/x.json", true},
        {"NTUSER.DAT", true},
        {".bashrc", false},  // a hidden file of the home folder
        {".profile", false},
        {".config/quorvel/settings.json", false},  // anything in a hidden folder, however deep
        {".config/autostart/x.desktop", false},
        {".local/share/applications/x.desktop", false},
        {".ssh/id_ed25519", false},
    };
    for (const auto& c : cases) {
        std::string p = touch(c.rel);
        EXPECT_FALSE(allowed(p)) << c.rel << ": nothing is allowed before it is picked";
        picks_.add_file(p);
        EXPECT_EQ(allowed(p), c.allowed_when_picked) << c.rel;
    }
}

TEST_F(PathScopeTest, RequestForms) {
    std::string hall = touch("Documents/hall.json");
    picks_.add_file(hall);
    struct Case {
        std::string request;
        bool allowed;
    };
    const Case cases[] = {
        {hall, true},
        {"file://" + hall, true},
        {"file://localhost" + hall, true},
        {"FILE://" + hall, true},
        {home_ + "//Documents/./hall.json", true},
        {home_ + "\\Documents\\hall.json", false},  // "\\" is part of a name here, not a separator
        {"file://" + home_ + "/Documents/hall%2Ejson", true},
        {home_ + "/Documents/../Documents/hall.json", false},  // ".." is refused whatever it leads to
        {home_ + "/Documents/x/../hall.json", false},
        {"file://" + home_ + "/Documents/%2E%2E/Documents/hall.json", false},
        {home_ + "/Documents/Hall.json", false},  // file names are case-sensitive here
        {"file://otherhost" + hall, false},
        {"https://example.com" + hall, false},
        {"Documents/hall.json", false},  // relative
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(allowed(c.request), c.allowed) << c.request;

    // A picked name with a backslash never reaches the folder it seems to name.
    std::string odd = touch("Documents/x\\y.json");
    touch("Documents/x/y.json");
    picks_.add_file(odd);
    EXPECT_EQ(test().check(odd, picks_).path, odd);
    EXPECT_FALSE(allowed(home_ + "/Documents/x/y.json"));
}

// A name that is not UTF-8 (Latin-1 here) reaches the page as an address of the same bytes, and
// that address opens the picked file; a UTF-8 name goes as it is.
TEST_F(PathScopeTest, NamesThatAreNotUtf8TravelAsAddresses) {
    const std::string latin1 = touch("Documents/caf\xe9 hall.json");
    const std::string utf8 = touch("Documents/caf\xc3\xa9 hall.json");
    picks_.add_file(latin1);
    picks_.add_file(utf8);
    EXPECT_EQ(path_for_page(utf8), utf8);
    const std::string sent = path_for_page(latin1);
    EXPECT_EQ(sent, "file://" + home_ + "/Documents/caf%E9%20hall.json");
    EXPECT_EQ(test().check(sent, picks_).path, latin1);
    for (const std::string bad : {"\xc3", "\xe2\x82", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"})
        EXPECT_NE(path_for_page("/a/" + bad + ".json").rfind("file:///a/%", 0), std::string::npos) << bad;
}

TEST_F(PathScopeTest, APickedFolderSwappedForALinkIsNotFollowed) {
    std::string hall = touch("Documents/Plots/hall.json");
    touch("Elsewhere/hall.json");
    picks_.add_file(hall);
    fs::rename(home_ + "/Documents/Plots", home_ + "/Documents/Plots-old");
    fs::create_directory_symlink(home_ + "/Elsewhere", home_ + "/Documents/Plots");
    // The path to use is the one resolved at the pick; opening it refuses the link.
    EXPECT_EQ(test().check(hall, picks_).path, hall);
}

TEST_F(PathScopeTest, PicksMatchLiterally) {
    std::string brackets = touch("Documents/Hall [A]?.json");
    std::string plain_a = touch("Documents/Hall A.json");
    std::string star = touch("Documents/*.json");
    std::string other = touch("Documents/other.json");
    picks_.add_file(brackets);
    picks_.add_file(star);
    EXPECT_TRUE(allowed(brackets));
    EXPECT_FALSE(allowed(plain_a)) << "[A] is not a character class";
    EXPECT_TRUE(allowed(star));
    EXPECT_FALSE(allowed(other)) << "a picked \"*.json\" is one file, not a wildcard";
    size_t before = picks_.size();
    picks_.add_file(brackets);
    EXPECT_EQ(picks_.size(), before) << "picking the same file again adds nothing";
}

TEST_F(PathScopeTest, SymbolicLinks) {
    std::string secret = touch(".ssh/id_ed25519");
    std::string real = touch("Documents/real.json");
    std::string to_secret = home_ + "/Documents/innocent.json";
    std::string to_real = home_ + "/Documents/alias.json";
    fs::create_symlink(secret, to_secret);
    fs::create_symlink("real.json", to_real);  // relative target
    fs::create_directory_symlink(home_ + "/.config", home_ + "/Documents/cfg");
    fs::create_directories(home_ + "/.config");

    picks_.add_file(to_secret);
    EXPECT_FALSE(allowed(to_secret)) << "a picked link into a refused location stays refused";
    picks_.add_file(to_real);
    EXPECT_TRUE(allowed(to_real));
    EXPECT_EQ(test().check(to_real, picks_).path, real) << "the operation uses the link's target";

    // A new file behind a linked folder lands where the link points.
    std::string through = home_ + "/Documents/cfg/new.json";
    picks_.add_file(through);
    EXPECT_FALSE(allowed(through));

    // The home folder itself reached through a link.
    fs::create_directory_symlink(home_, root_ + "/home-link");
    PathTest via_link(file_deny_patterns(), root_ + "/home-link");
    std::string dot = touch(".profile");
    picks_.add_file(dot);
    EXPECT_FALSE(via_link.check(dot, picks_).allowed);
    EXPECT_FALSE(via_link.check(root_ + "/home-link/.profile", picks_).allowed);
    EXPECT_FALSE(test().check(root_ + "/home-link/.profile", picks_).allowed);
}

TEST_F(PathScopeTest, NewFilesAndFolders) {
    std::string fresh = home_ + "/Documents/fresh.json";
    picks_.add_file(fresh);  // the save dialog picks a file that does not exist yet
    EXPECT_TRUE(allowed(fresh));

    fs::create_directories(home_ + "/Documents/set/sub");
    std::string direct = touch("Documents/set/a.json");
    std::string deep = touch("Documents/set/sub/b.json");
    PickedFileScope folder;
    folder.add_folder(home_ + "/Documents/set", false);
    EXPECT_TRUE(test().check(direct, folder).allowed);
    EXPECT_FALSE(test().check(deep, folder).allowed);
    folder.add_folder(home_ + "/Documents/set", true);
    EXPECT_TRUE(test().check(deep, folder).allowed);
}

TEST(PathPattern, GlobRules) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"$HOME/.*", "/h/.x", true},         {"$HOME/.*", "/h/.x/y", false},
        {"$HOME/.*/**", "/h/.x/y/z", true},  {"$HOME/*", "/h/a/b", false},
        {"$HOME/a?c", "/h/abc", true},       {"$HOME/a?c", "/h/a/c", false},
        {"$HOME/**/x", "/h/x", true},        {"$HOME/**/x", "/h/a/b/x", true},
        {"$HOME/Ab", "/H/aB", true},         {"$HOME/x*", "/h/x", true},
        {"$HOME/x", "/other/x", false},      {"$HOME/x", "h/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathPattern::compile(c.pattern, "/h").matches(c.path), c.match) << c.pattern << " " << c.path;
    // The home folder is taken literally, even with wildcard characters in it.
    EXPECT_FALSE(PathPattern::compile("$HOME/.*", "/home/[ab]").matches("/home/a/.x"));
    EXPECT_TRUE(PathPattern::compile("$HOME/.*", "/home/[ab]").matches("/home/[ab]/.x"));
}

}  // namespace
}  // namespace quorvel
