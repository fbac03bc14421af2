// What outside text and outside files can do to the host: huge addresses against the opener's
// pattern, special files, links and swapped folders against the file work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "context/host_context.h"
#include "context/linear_pattern.h"
#include "framework/channel.h"
#include "framework/json.h"
#include "framework/storage_watch.h"
#include "plugins/path_scope.h"
#include "plugins/plugins.h"
#include "plugins/safe_files.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

bool matches(const std::string& pattern, const std::string& text) {
    auto p = LinearPattern::compile(pattern);
    EXPECT_TRUE(p) << pattern;
    return p && p->full_match(text);
}

TEST(LinearPattern, Semantics) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"abc", "abc", true},       {"abc", "abcd", false},     {"^abc$", "abc", true},
        {"a|b", "b", true},         {"a|b", "ab", false},       {"(ab)*", "", true},
        {"(ab)*", "abab", true},    {"(ab)*", "aba", false},    {"a+b?", "aaa", true},
        {"a+b?", "b", false},       {"[a-z0-9-]+", "x-9", true}, {"[a-z0-9-]+", "X", false},
        {"[^/]*", "a/b", false},    {"a.c", "abc", true},       {"a.c", "a\nc", false},
        {"a\\.c", "abc", false},    {"a\\.c", "a.c", true},     {"(?:x|y)z", "yz", true},
        {"(a|)b", "b", true},       {"\\d\\d", "42", true},     {"(/.*)?", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(matches(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    for (const char* bad : {"(a", "a)", "*a", "a**", "[a-", "a{2}", "\\q", "a^", "(?=a)"}) {
        std::string error;
        EXPECT_FALSE(LinearPattern::compile(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Patterns that make a backtracking matcher take exponential time or recurse once per byte run
// over a megabyte of text here; this one answers each in one pass.
TEST(LinearPattern, MegabyteTexts) {
    const std::string mb_a(1 << 20, 'a');
    EXPECT_FALSE(matches("(a|a)*b", mb_a));
    EXPECT_TRUE(matches("(a*)*", mb_a));
    EXPECT_TRUE(matches("(a|aa)+", mb_a));

    const std::string pattern = opener_pattern();
    std::string long_path = "https://quorvel.app/" + std::string(1 << 20, 'x');
    EXPECT_TRUE(matches(pattern, long_path));
    std::string labels;
    while (labels.size() < (1u << 20)) labels += "a.";
    EXPECT_TRUE(matches(pattern, "https://" + labels + "velmarsund.com/"));
    EXPECT_FALSE(matches(pattern, "https://" + labels + "evil.com/"));
}

TEST(Opener, RefusesAddressesOverTheLimit) {
    const std::string pattern = opener_pattern();
    std::string at_limit = "https://quorvel.app/";
    at_limit += std::string(kMaxOpenerAddress - at_limit.size(), 'x');
    EXPECT_TRUE(opener_allows(pattern, at_limit));
    EXPECT_FALSE(opener_allows(pattern, at_limit + "x"));
    EXPECT_FALSE(opener_allows(pattern, "https://quorvel.app/" + std::string(1 << 20, 'x')));
    EXPECT_FALSE(opener_allows(pattern, std::string("https://quorvel.app/\0.evil.com", 31)));
    EXPECT_FALSE(opener_allows(pattern, "https://quorvel.app/a\tb"));
}

// Whitespace, control and format characters anywhere in an address, and text that is not UTF-8,
// are refused before the pattern is tried; other letters of any script pass.
TEST(Opener, RefusesInvisibleAndSplittingCharacters) {
    const std::string pattern = opener_pattern();
    const std::string base = "https://quorvel.app/";
    const std::pair<std::string, bool> cases[] = {
        {base + "guides/%C3%BC", true},
        {base + "guides/\xC3\xBC-\xE6\x97\xA5\xF0\x9F\x8E\xBB", true},  // ü, 日, a violin
        {base + " --new-window file:///etc/passwd", false},
        {base + "\xC2\x85", false},          // U+0085, a C1 control
        {base + "\xE2\x80\xA8x", false},     // U+2028, a line separator
        {base + "\xE2\x80\xAEnosj.exe", false},  // U+202E, right-to-left override
        {base + "\xE2\x80\x8B", false},      // U+200B, zero width space
        {base + "\xC2\xA0", false},          // U+00A0, no-break space
        {base + "\xE3\x80\x80", false},      // U+3000, ideographic space
        {base + "\xEF\xBB\xBF", false},      // U+FEFF
        {base + "\xF3\xA0\x80\x81", false},  // U+E0001, a language tag
        {base + "a\rb", false},
        {base + "\x7F", false},
        {base + "\xC0\xAF", false},          // an overlong "/"
        {base + "\xED\xA0\x80", false},      // a surrogate
        {base + "\xE2\x80", false},          // cut short
        {base + "\xFF", false},
    };
    for (const auto& [url, allowed] : cases) EXPECT_EQ(opener_allows(pattern, url), allowed) << url;
}

TEST(Json, PeeksWithoutParsingAndQuotesForScripts) {
    const std::string call = "{\"cmd\":\"fs|open\",\"args\":{\"a\":[1,{\"key\":\"inner\"}],\"s\":\"}\\\"\"},"
                             "\"key\":\"k\\u0041y\"}";
    EXPECT_EQ(Json::peek_member(call, "key"), std::optional<std::string>("kAy")) << "the top-level member only";
    EXPECT_EQ(Json::peek_member(call, "cmd"), std::optional<std::string>("fs|open"));
    EXPECT_FALSE(Json::peek_member(call, "args")) << "not a string";
    EXPECT_FALSE(Json::peek_member(call, "missing"));
    for (const char* broken : {"", "[]", "{\"cmd\":", "{\"cmd\":1 \"key\":\"k\"}", "{\"a\":tru,\"key\":\"k\"}"})
        EXPECT_FALSE(Json::peek_member(broken, "key")) << broken;
    // Nested too deep to step over: refused rather than recursing without end.
    EXPECT_FALSE(Json::peek_member("{\"a\":" + std::string(100000, '[') + ",\"key\":\"k\"}", "key"));

    EXPECT_EQ(json_quote("a\"\\\n</script>\xe2\x80\xa8\x01"), "\"a\\\"\\\\\\n\\u003c/script\\u003e\\u2028\\u0001\"");
    Json o = Json::object();
    o.set("v", Json(std::string(1 << 20, 'x')));
    EXPECT_EQ(o.dump().size(), (1u << 20) + 8);
}

// A call is judged by its head and its size in bytes, the key first: a wrong key is told as such
// however large the call, and nothing past the head is needed for either answer.
TEST(CallAdmission, KeyThenSizeFromTheHeadAlone) {
    const std::string key = "k0k1k2k3k4k5k6k7k8k9";
    const std::string good = "{\"cmd\":\"app|name\",\"key\":\"" + key + "\",\"args\":\"";
    const std::string wrong = "{\"cmd\":\"app|name\",\"key\":\"" + std::string(20, 'x') + "\",\"args\":\"";
    struct Case {
        std::string head;
        uint64_t bytes;
        std::string refusal;  // its start; empty: admitted
    };
    const Case cases[] = {
        {good, kMaxCallBytes, ""},
        {good, kMaxCallBytes + 1, "call too large: " + std::to_string(kMaxCallBytes + 1) + " bytes"},
        {good, 3ull * 89000000, "call too large"},  // 89 million "€", three bytes each
        {wrong, 3ull * 89000000, "invalid invoke key"},
        {wrong, 10, "invalid invoke key"},
        {"{\"cmd\":\"" + std::string(kCallHeadBytes, 'c'), 100, "invalid invoke key"},  // no key in the head
        {good.substr(0, good.find(key) + 5), 100, "invalid invoke key"},                  // the key cut short
        {"", 0, "invalid invoke key"},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        std::string r = refuse_call(c.head, c.bytes, key);
        if (c.refusal.empty()) EXPECT_EQ(r, "") << c.bytes;
        else EXPECT_EQ(r.rfind(c.refusal, 0), 0u) << r;
    }
    testing::internal::GetCapturedStderr();
}

// A data folder that fills up, refuses writes or is replaced after the start: each change is
// reported once, an unreadable free space alone changes nothing, and a folder that is no longer
// the one at its path is told as replaced whatever it takes.
TEST(StorageWatch, ReportsEachChangeOnce) {
    using S = StorageWatch::State;
    std::optional<uint64_t> free = 1ull << 30;
    bool writes = true, same = true;
    StorageWatch watch([&] { return free; }, [&] { return writes; }, [&] { return same; });
    struct Step {
        std::optional<uint64_t> free;
        bool writes, same;
        std::optional<S> reported;
    };
    const uint64_t min = StorageWatch::kMinFreeBytes;
    const uint64_t lots = 1ull << 30;
    const Step steps[] = {
        {lots, true, true, std::nullopt},          {min, true, true, std::nullopt},
        {min - 1, true, true, S::Stopped},         {0, true, true, std::nullopt},
        {lots, true, true, S::Lasts},              {lots, false, true, S::Stopped},
        {std::nullopt, false, true, std::nullopt}, {std::nullopt, true, true, S::Lasts},
        {std::nullopt, true, true, std::nullopt},  {lots, true, false, S::Replaced},
        {0, false, false, std::nullopt},           {lots, true, false, std::nullopt},
        {0, true, true, S::Stopped},               {lots, true, true, S::Lasts},
    };
    for (const auto& step : steps) {
        free = step.free;
        writes = step.writes;
        same = step.same;
        EXPECT_EQ(watch.check(), step.reported) << (step.free ? *step.free : 0) << " " << step.writes << " " << step.same;
        if (step.reported) EXPECT_EQ(watch.state(), *step.reported);
        EXPECT_EQ(watch.persistent(), watch.state() == S::Lasts);
    }
}

class SafeFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvel-safe-XXXXXX";
        root_ = mkdtemp(tmpl);
        fs::create_directories(root_ + "/picked");
        fs::create_directories(root_ + "/elsewhere");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string write(const std::string& rel, const std::string& text) {
        std::ofstream(root_ + "/" + rel, std::ios::binary) << text;
        return root_ + "/" + rel;
    }
    std::string slurp(const std::string& rel) {
        std::ifstream in(root_ + "/" + rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    Fd folder(const std::string& rel = "picked") {
        auto f = open_folder(root_ + "/" + rel);
        EXPECT_TRUE(f) << f.error;
        return f ? std::move(*f.value) : Fd();
    }

    std::string root_;
};

TEST_F(SafeFilesTest, ReadsOnlyRegularFilesWithinTheLimit) {
    write("picked/plot.json", "{\"mics\":[]}");
    Fd dir = folder();
    auto ok = read_regular_file(dir.get(), "plot.json");
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(*ok.value, "{\"mics\":[]}");

    // A FIFO is refused at once, with no writer ever appearing.
    ASSERT_EQ(mkfifo((root_ + "/picked/pipe.json").c_str(), 0600), 0);
    auto fifo = read_regular_file(dir.get(), "pipe.json");
    EXPECT_FALSE(fifo);
    EXPECT_NE(fifo.error.find("not a regular file"), std::string::npos) << fifo.error;

    // A link, even to a regular file, is not followed.
    write("elsewhere/secret.json", "secret");
    fs::create_symlink(root_ + "/elsewhere/secret.json", root_ + "/picked/link.json");
    auto link = read_regular_file(dir.get(), "link.json");
    EXPECT_FALSE(link);
    EXPECT_NE(link.error.find("link"), std::string::npos) << link.error;

    // Devices and folders.
    auto dev = open_folder("/dev");
    ASSERT_TRUE(dev);
    EXPECT_FALSE(read_regular_file(dev.value->get(), "zero"));
    EXPECT_FALSE(read_regular_file(dir.get(), "."));

    // Over the limit: refused from the size alone (a sparse file costs no disk).
    {
        Fd big(::open((root_ + "/picked/big.json").c_str(), O_WRONLY | O_CREAT, 0600));
        ASSERT_EQ(ftruncate(big.get(), off_t(kMaxReadBytes) + 1), 0);
    }
    auto big = read_regular_file(dir.get(), "big.json");
    EXPECT_FALSE(big);
    EXPECT_NE(big.error.find("too large"), std::string::npos) << big.error;
    EXPECT_TRUE(read_regular_file(dir.get(), "plot.json", 11));
    EXPECT_FALSE(read_regular_file(dir.get(), "plot.json", 10));
}

TEST_F(SafeFilesTest, AFolderSwappedForALinkIsNotEntered) {
    write("elsewhere/plot.json", "outside");
    auto before = open_folder(root_ + "/picked");
    ASSERT_TRUE(before);
    fs::rename(root_ + "/picked", root_ + "/picked-old");
    fs::create_directory_symlink(root_ + "/elsewhere", root_ + "/picked");
    auto after = open_folder(root_ + "/picked");
    EXPECT_FALSE(after);
    EXPECT_NE(after.error.find("link"), std::string::npos) << after.error;
    EXPECT_FALSE(open_folder(root_ + "/picked/../elsewhere"));
    EXPECT_FALSE(open_folder("relative/path"));
}

TEST_F(SafeFilesTest, WritesReplaceLinksAndLeaveNoTemporaries) {
    Fd dir = folder();
    const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
    EXPECT_EQ(write_file_beneath(dir.get(), "plot.json", bytes), "");
    EXPECT_EQ(slurp("picked/plot.json"), "new");

    // A link of the saved name is replaced by the file; its target is untouched.
    write("elsewhere/target.json", "untouched");
    fs::create_symlink(root_ + "/elsewhere/target.json", root_ + "/picked/linked.json");
    EXPECT_EQ(write_file_beneath(dir.get(), "linked.json", bytes), "");
    EXPECT_EQ(slurp("elsewhere/target.json"), "untouched");
    EXPECT_FALSE(fs::is_symlink(root_ + "/picked/linked.json"));
    EXPECT_EQ(slurp("picked/linked.json"), "new");

    // A backslash is part of a name, never a separator.
    EXPECT_EQ(write_file_beneath(dir.get(), "x\\y.json", bytes), "");
    EXPECT_TRUE(fs::exists(root_ + "/picked/x\\y.json"));
    EXPECT_FALSE(fs::exists(root_ + "/picked/x"));

    // Temporaries that an interrupted save left behind go with the next save; a fresh one (a
    // save still running elsewhere) and other hidden files stay.
    const std::string stale = "picked/.quorvel-save-abcdefghijkl.tmp";
    const std::string fresh = "picked/.quorvel-save-mnopqrstuvwx.tmp";
    write(stale, "half");
    write(fresh, "running");
    write("picked/.hidden.json.abcdef", "not ours");
    struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimes((root_ + "/" + stale).c_str(), old), 0);
    EXPECT_EQ(write_file_beneath(dir.get(), "plot.json", bytes), "");
    EXPECT_FALSE(fs::exists(root_ + "/" + stale));
    EXPECT_TRUE(fs::exists(root_ + "/" + fresh));
    EXPECT_TRUE(fs::exists(root_ + "/picked/.hidden.json.abcdef"));
}

TEST_F(SafeFilesTest, MovesNeverReplace) {
    Fd dir = folder();
    Fd other = folder("elsewhere");
    write("picked/plot.json", "first");
    write("elsewhere/a", "second");
    write("elsewhere/b", "third");
    fs::create_symlink("/nonexistent", root_ + "/picked/plot (1).json");
    auto a = move_without_replacing(other.get(), "a", dir.get(), "plot.json");
    ASSERT_TRUE(a) << a.error;
    EXPECT_EQ(*a.value, "plot (2).json");
    auto b = move_without_replacing(other.get(), "b", dir.get(), "README");
    ASSERT_TRUE(b) << b.error;
    EXPECT_EQ(*b.value, "README");
    EXPECT_EQ(slurp("picked/plot.json"), "first");
    EXPECT_EQ(slurp("picked/plot (2).json"), "second");
}

// A folder picked through a link (~/DocsLink -> ~/RealDocs) is resolved once, at the pick: later
// files in it are written through the real folder, which opens without following links.
TEST_F(SafeFilesTest, AFolderPickedThroughALinkTakesItsFiles) {
    fs::create_directories(root_ + "/RealDocs/sub");
    fs::create_directory_symlink(root_ + "/RealDocs", root_ + "/DocsLink");
    PathTest test({}, root_);
    PickedFileScope picks;
    picks.add_folder(root_ + "/DocsLink", false);
    struct Case {
        std::string request;
        std::string path;  // empty: refused
    };
    const Case cases[] = {
        {root_ + "/DocsLink/new.json", root_ + "/RealDocs/new.json"},
        {root_ + "/RealDocs/new.json", root_ + "/RealDocs/new.json"},
        {"file://" + root_ + "/DocsLink/b%20c.json", root_ + "/RealDocs/b c.json"},
        {root_ + "/DocsLink/sub/deep.json", ""},  // direct entries only
        {root_ + "/docslink/new.json", ""},       // another folder on this system
        {root_ + "/DocsLinkX/new.json", ""},
        {root_ + "/DocsLink", ""},
    };
    for (const auto& c : cases) {
        PathTest::Result r = test.check(c.request, picks);
        EXPECT_EQ(r.allowed ? r.path : "", c.path) << c.request << ": " << r.error;
    }
    // Every later save in it is written.
    for (const char* name : {"plot.json", "plot (1).json"}) {
        PathTest::Result r = test.check(root_ + "/DocsLink/" + name, picks);
        ASSERT_TRUE(r.allowed) << r.error;
        auto parent = split_folder(r.path);
        auto dir = open_folder(parent->first);
        ASSERT_TRUE(dir) << dir.error;
        EXPECT_EQ(write_file_beneath(dir.value->get(), parent->second, {'{', '}'}), "");
        EXPECT_EQ(slurp(std::string("RealDocs/") + name), "{}");
    }
    picks.add_folder(root_ + "/DocsLink", true);
    EXPECT_EQ(test.check(root_ + "/DocsLink/sub/deep.json", picks).path, root_ + "/RealDocs/sub/deep.json");
}

TEST(SafeEntryName, MakesOneHarmlessEntry) {
    const std::pair<const char*, const char*> cases[] = {
        {"Hall_quorvel.json", "Hall_quorvel.json"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..\\x\\y.json", "_x_y.json"},
        {".bashrc", "bashrc"},
        {" . .json", "json"},
        {"a\nb\x01.json", "a_b_.json"},
        {"...", "download"},
        {"", "download"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(safe_entry_name(in), out) << in;
    std::string longest = safe_entry_name(std::string(300, 'x') + ".json");
    EXPECT_EQ(longest.size(), 200u);
    EXPECT_EQ(longest.substr(195), ".json");
    EXPECT_EQ(numbered_name("plot.json", 3), "plot (3).json");
}

}  // namespace
}  // namespace quorvel
