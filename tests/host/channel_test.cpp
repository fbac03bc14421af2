// The command channel end to end without a toolkit: the invoke key, the grant, the dialog that
// adds picks, the file operations that honour them, events and the opener.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/channel.h"
#include "plugins/base64.h"
#include "plugins/plugins.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

// Replaces the platform for these tests: each dialog answers at once with whatever `next` holds,
// and launches, prints, kept sessions and delivered events are recorded in order so a test can
// compare whole sequences after its calls.
class FakePlatform : public Platform {
public:
    DialogOutcome next;  // what the next dialog answers
    std::vector<std::string> launched;
    std::vector<std::string> delivered;
    std::vector<PrintDocument> printed;

    // The request is kept before answering so a test can check which arguments reached the
    // platform; `done` runs inside the call, so the channel's reply comes before `handle` returns.
    void save_dialog(const SaveDialogRequest& r, std::function<void(DialogOutcome)> done) override {
        last_save = r;
        done(next);
    }
    void open_dialog(const OpenDialogRequest& r, std::function<void(DialogOutcome)> done) override {
        last_open = r;
        done(next);
    }
    // Every launch reports success here, so any refusal the page sees comes from the channel's own
    // pattern check.
    bool launch_uri(const std::string& uri, std::string*) override {
        launched.push_back(uri);
        return true;
    }
    void print_page(PrintDocument document) override { printed.push_back(document); }
    // A missing text is recorded as "(dropped)", so one vector shows both kinds of keep in order;
    // a test sets `keep_answer` to a failure text to see it come back as the call's error.
    std::string keep_session(const std::optional<std::string>& text) override {
        kept.push_back(text ? *text : "(dropped)");
        return keep_answer;
    }
    std::vector<std::string> kept;
    std::string keep_answer;
    // Each delivery is flattened to "webview#handler json", e.g. "main#7 {...}", so expected
    // deliveries can be written as plain strings.
    void deliver_event(const std::string& webview, int handler, const std::string& json) override {
        delivered.push_back(webview + "#" + std::to_string(handler) + " " + json);
    }
    SaveDialogRequest last_save;
    OpenDialogRequest last_open;
};

// Each test gets a fresh temporary home holding a Documents folder, the host config and page
// grant, and a CommandChannel over the fake platform; TearDown removes the whole home, so no picks
// or files carry over between tests.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template has to be a writable
        // array rather than a string literal.
        char tmpl[] = "/tmp/quorvel-channel-XXXXXX";
        home_ = mkdtemp(tmpl);
        fs::create_directories(home_ + "/Documents");
        context_.config = build_host_config();
        context_.grant = build_page_grant();
        channel_ = std::make_unique<CommandChannel>(builder_, context_, platform_, home_);
    }
    void TearDown() override { fs::remove_all(home_); }

    // Wraps a command in the message the page sends (cmd, key, args), sends it from window "main"
    // at `url` with document number `document`, and returns the reply; a null `key` means the
    // builder's real invoke key.
    CallResult call(const std::string& cmd, Json args, const std::string& url = "quorvel://localhost/",
                    const std::string* key = nullptr, uint64_t document = 0) {
        Json msg = Json::object();
        msg.set("cmd", Json(cmd));
        msg.set("key", Json(key ? *key : builder_.invoke_key()));
        msg.set("args", std::move(args));
        // Preset to a failure so that a missing reply shows up as "no reply" instead of a default
        // result.
        CallResult out = CallResult::failure("no reply");
        int replies = 0;
        // The callback captures locals by reference, so this helper relies on the reply arriving
        // before `handle` returns; the count below checks that exactly one reply came.
        channel_->handle(msg.dump(), CallOrigin{"main", "main", url, document}, [&](CallResult r) {
            out = std::move(r);
            ++replies;
        });
        EXPECT_EQ(replies, 1) << cmd;
        return out;
    }
    // Builds a JSON object from name/value pairs in the order given.
    static Json obj(std::initializer_list<std::pair<const char*, Json>> members) {
        Json j = Json::object();
        for (auto& [k, v] : members) j.set(k, v);
        return j;
    }
    // Makes the next dialog choose `path`, runs dialog|save and returns the path the page got
    // back, or "" on a refusal or a non-string answer; the tests below show this is what makes a
    // path writable.
    std::string save_through_dialog(const std::string& path) {
        platform_.next = DialogOutcome{{path}, ""};
        CallResult r = call("dialog|save", obj({{"defaultPath", Json("x.json")}}));
        return r.ok && r.value.is_string() ? r.value.as_string() : "";
    }
    // File contents always travel as base64 text, as the page sends them.
    CallResult write(const std::string& path, const std::string& data) {
        return call("fs|write_file", obj({{"path", Json(path)},
                                          {"data", Json(base64_encode(std::vector<uint8_t>(data.begin(), data.end())))}}));
    }
    // A file's bytes as read for the page (sent as base64); "refused: " and the error otherwise.
    std::string read_text(const std::string& path) {
        CallResult r = call("fs|read_text_file", obj({{"path", Json(path)}}));
        if (!r.ok) return "refused: " + r.error;
        // A non-string value and text that does not decode both give "not base64", so a comparison
        // with the expected bytes fails either way.
        auto bytes = r.value.is_string() ? base64_decode(r.value.as_string()) : std::nullopt;
        return bytes ? std::string(bytes->begin(), bytes->end()) : "not base64";
    }
    // Reads the file straight from disk, bypassing the channel, to see what a write really left
    // there; a missing file reads as "".
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string home_;
    // Supplies the invoke key that `call` uses unless a test passes its own.
    Builder builder_ = Builder::with_defaults();
    HostContext context_;
    FakePlatform platform_;
    // Held by pointer so it can be built in SetUp, after the home folder exists.
    std::unique_ptr<CommandChannel> channel_;
};

// A wrong 20-character key and an empty one fail with the same error, and malformed messages are
// each answered once with a failure rather than dropped.
TEST_F(ChannelTest, TheInvokeKeyComesFirst) {
    const std::string wrong = "0000000000000000000a";
    const std::string empty;
    for (const std::string* key : {&wrong, &empty}) {
        CallResult r = call("event|listen", Json::object(), "quorvel://localhost/", key);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, "invalid invoke key");
    }
    // Even a command outside the grant reports the key, not the grant.
    EXPECT_EQ(call("fs|remove", Json::object(), "quorvel://localhost/", &wrong).error, "invalid invoke key");
    // With the real key the same command succeeds and answers with the handler number it was
    // given, here 1.
    EXPECT_EQ(call("event|listen", obj({{"event", Json("menu")}, {"handler", Json(1)}})).value.as_number(), 1);

    int replies = 0;
    // An empty message, non-JSON text, a JSON array and an object whose key is a number.
    for (const char* junk : {"", "not json", "[]", "{\"key\":1}"})
        channel_->handle(junk, {"main", "main", "quorvel://localhost/"}, [&](CallResult r) {
            EXPECT_FALSE(r.ok);
            ++replies;
        });
    EXPECT_EQ(replies, 4);
}

// Whatever the grant admits, the host carries out: the operation table's handler answers it (here
// with its arguments left out), and none is turned away as an operation the host lacks.
TEST_F(ChannelTest, EveryGrantedOperationIsCarriedOut) {
    // Keeps the loop below from passing without checking anything.
    ASSERT_FALSE(context_.grant.operations.empty());
    for (const auto& key : context_.grant.operations) {
        // No arguments are passed, so the handlers may refuse for missing arguments; only the "not
        // offered" and "not allowed" refusals count as failures here.
        CallResult r = call(key, Json::object());
        EXPECT_NE(r.error, key + " is not offered by this host") << key;
        EXPECT_NE(r.error, key + " not allowed") << key;
    }
}

// The session kept in the data folder: text or a drop, within the program's bound on a session;
// the folder's refusal is the page's answer.
TEST_F(ChannelTest, TheSessionKeptIsTextWithinTheBound) {
    // A string text and drop true are the two accepted shapes; both reach the platform.
    EXPECT_TRUE(call("session|keep", obj({{"text", Json("{\"mics\":[]}")}})).ok);
    EXPECT_TRUE(call("session|keep", obj({{"drop", Json(true)}})).ok);
    // A missing text, a number, drop false and a JSON null all get the same refusal.
    for (Json args : {Json::object(), obj({{"text", Json(5)}}), obj({{"drop", Json(false)}}), obj({{"text", Json()}})})
        EXPECT_EQ(call("session|keep", args).error, "no session to keep: text, or drop, is expected") << args.dump();
    // As the page sends it: the invoke key ahead of the arguments.
    const std::string over(size_t(kMaxReadBytes) + 1, 'x');
    // Built by hand rather than through `call` so the raw message has the key ahead of the
    // arguments; the text is kMaxReadBytes + 1 bytes, and the error names both that size and the
    // bound.
    CallResult big = CallResult::failure("no reply");
    channel_->handle("{\"cmd\":\"session|keep\",\"key\":" + Json(builder_.invoke_key()).dump() + ",\"args\":{\"text\":\"" + over + "\"}}",
                     CallOrigin{"main", "main", "quorvel://localhost/", 0}, [&](CallResult r) { big = std::move(r); });
    EXPECT_EQ(big.error, "the session is too large to keep: " + std::to_string(over.size()) + " bytes, at most " + std::to_string(kMaxReadBytes));
    // Neither the malformed calls nor the oversized one reached the platform: only the two valid
    // keeps were recorded.
    EXPECT_EQ(platform_.kept, (std::vector<std::string>{"{\"mics\":[]}", "(dropped)"}));
    // The platform's failure text is passed through unchanged as the call's error.
    platform_.keep_answer = "cannot write session.json: No space left on device";
    EXPECT_EQ(call("session|keep", obj({{"text", Json("{}")}})).error, platform_.keep_answer);
}

// Calls from a remote page, a local server or a blank page are refused by the grant before any
// handler runs: no dialog is shown, nothing is picked, and event|listen is refused from a remote
// page too.
TEST_F(ChannelTest, RefusedCallsNeverReachAHandler) {
    std::string hall = home_ + "/Documents/hall.json";
    platform_.next = DialogOutcome{{hall}, ""};
    for (const char* url : {"https://quorvel.app/", "http://127.0.0.1:9/", "about:blank"}) {
        CallResult r = call("dialog|save", Json::object(), url);
        EXPECT_FALSE(r.ok) << url;
        EXPECT_EQ(r.error, "dialog|save not allowed");
    }
    // `last_save` keeps its default only because save_dialog was never called.
    EXPECT_EQ(platform_.last_save.default_path, "") << "no dialog was shown";
    EXPECT_FALSE(write(hall, "x").ok) << "and nothing was picked";
    EXPECT_EQ(call("event|listen", obj({{"event", Json("menu")}, {"handler", Json(1)}}), "https://quorvel.app/").error,
              "event|listen not allowed");
}

// A path becomes writable only once the save dialog hands it back; before that the write is
// refused as "forbidden path" and creates nothing.
TEST_F(ChannelTest, SaveDialogThenWriteThenRead) {
    std::string hall = home_ + "/Documents/hall.json";
    EXPECT_EQ(write(hall, "early").error, "forbidden path: " + hall) << "not picked yet";
    EXPECT_FALSE(fs::exists(hall));

    ASSERT_EQ(save_through_dialog(hall), hall);
    EXPECT_EQ(platform_.last_save.default_path, "x.json");
    // The length is given explicitly so the embedded NUL and the bytes after it are kept: 7 for
    // the JSON, 1 newline, 2 raw bytes and 4 for " end" make 14.
    std::string content("{\"a\":1}\n\xff\x00 end", 14);
    ASSERT_TRUE(write(hall, content).ok);
    EXPECT_EQ(slurp(hall), content);

    // Writing again replaces the whole file and leaves no temporary file behind.
    ASSERT_TRUE(write(hall, "short").ok);
    EXPECT_EQ(slurp(hall), "short");
    // A single entry in Documents shows the replacing write left nothing beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(home_ + "/Documents"), fs::directory_iterator()), 1);

    // A path picked by the save dialog is readable as well as writable.
    EXPECT_EQ(read_text(hall), "short");
}

// Whatever a file holds, its bytes come back unchanged and their text's size depends only on their
// number (as JSON text a NUL took six bytes).
TEST_F(ChannelTest, FileBytesTravelAsBase64) {
    // 3 MiB of NUL bytes, three short texts with non-ASCII bytes, escape characters and a newline,
    // and an empty file.
    const std::string cases[] = {std::string(3 << 20, '\0'), "\xEF\xBB\xBF{\"a\":1}", "\xFF\xFE broken \xC3",
                                 "\xE2\x82\xAC\\\"\n", ""};
    for (const auto& bytes : cases) {
        const std::string path = home_ + "/Documents/case.json";
        // The file is written directly to disk, then picked through the open dialog so that the
        // read is allowed.
        std::ofstream(path, std::ios::binary) << bytes;
        platform_.next = DialogOutcome{{path}, ""};
        ASSERT_TRUE(call("dialog|open", Json::object()).ok);
        CallResult r = call("fs|read_text_file", obj({{"path", Json(path)}}));
        ASSERT_TRUE(r.ok) << r.error;
        // Base64 of n bytes is 4 × ceil(n / 3) characters: the 3 MiB case gives (3145728 + 2) / 3
        // × 4 = 4194304, and the empty file gives 0.
        EXPECT_EQ(r.value.as_string().size(), (bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(read_text(path), bytes) << bytes.substr(0, 20);
    }
}

// A cancelled dialog is a success with a null value and adds no pick; an error text in the outcome
// becomes the call's error unchanged.
TEST_F(ChannelTest, CancelledAndFailedDialogs) {
    platform_.next = DialogOutcome{};
    CallResult saved = call("dialog|save", Json::object());
    ASSERT_TRUE(saved.ok);
    EXPECT_TRUE(saved.value.is_null());
    CallResult opened = call("dialog|open", obj({{"multiple", Json(false)}}));
    ASSERT_TRUE(opened.ok);
    EXPECT_TRUE(opened.value.is_null());
    EXPECT_EQ(channel_->picks().size(), 0u);

    platform_.next = DialogOutcome{{}, "portal gone"};
    EXPECT_EQ(call("dialog|open", Json::object()).error, "portal gone");
}

// With multiple set, both chosen paths come back and both become picks; the filter list reaches
// the platform with its name intact.
TEST_F(ChannelTest, OpenDialogPicksEveryChosenFile) {
    std::string a = home_ + "/Documents/a.json", b = home_ + "/Documents/b.json";
    std::ofstream(a) << "A";
    std::ofstream(b) << "B";
    platform_.next = DialogOutcome{{a, b}, ""};
    Json filter = Json::array();
    filter.push(obj({{"name", Json("Quorvel session")}, {"extensions", Json::array().push(Json("json"))}}));
    CallResult r = call("dialog|open", obj({{"multiple", Json(true)}, {"filters", filter}}));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.value.items().size(), 2u);
    ASSERT_EQ(platform_.last_open.filters.size(), 1u);
    EXPECT_EQ(platform_.last_open.filters[0].name, "Quorvel session");
    // `b` is read without any save; being returned by the open dialog is enough to make it
    // readable.
    EXPECT_EQ(read_text(b), "B");
}

// The dialog's answer and the path rules are separate checks: a path under a hidden folder is
// still returned to the page, yet writing it is refused and creates nothing.
TEST_F(ChannelTest, PickedFilesInRefusedLocationsStayRefused) {
    fs::create_directories(home_ + "/.config");
    std::string hidden = home_ + "/.config/q.json";
    EXPECT_EQ(save_through_dialog(hidden), hidden) << "the dialog still hands the path back";
    EXPECT_EQ(write(hidden, "x").error, "forbidden path: " + hidden);
    EXPECT_FALSE(fs::exists(hidden));
}

// Data that is not base64 is refused before the file is touched, so the earlier "hi" stays.
TEST_F(ChannelTest, BadFileDataAndOperationsTheHostLacks) {
    std::string log = home_ + "/Documents/log.txt";
    save_through_dialog(log);
    ASSERT_TRUE(write(log, "hi").ok);
    EXPECT_EQ(call("fs|write_file", obj({{"path", Json(log)}, {"data", Json("not base64!")}})).error,
              "file data must be base64 text");
    EXPECT_EQ(slurp(log), "hi");

    // An operation the host lacks stops at the grant, and so does one the page has no use for.
    for (const char* cmd : {"tray|set_title", "window|title", "menu|popup", "fs|open", "fs|write", "resources|close",
                            "event|emit", "event|emit_to", "event|unlisten", "app|name", "app|version"}) {
        // Every call carries an argument, so a refusal cannot come from missing arguments; it has
        // to be the grant's "not allowed".
        CallResult r = call(cmd, obj({{"title", Json("x")}}));
        EXPECT_FALSE(r.ok) << cmd;
        EXPECT_EQ(r.error, std::string(cmd) + " not allowed");
    }
}

// After the picked file's folder is replaced by a link to another folder, reading and writing
// through the same path both fail, and the other folder's file is left unchanged.
TEST_F(ChannelTest, SwappedFoldersAndSpecialFilesAreRefused) {
    fs::create_directories(home_ + "/Documents/Plots");
    fs::create_directories(home_ + "/Elsewhere");
    std::string hall = home_ + "/Documents/Plots/hall.json";
    std::ofstream(hall) << "mine";
    std::ofstream(home_ + "/Elsewhere/hall.json") << "outside";
    platform_.next = DialogOutcome{{hall}, ""};
    ASSERT_TRUE(call("dialog|open", Json::object()).ok);
    EXPECT_EQ(read_text(hall), "mine");

    // The real folder is renamed away so the link can take its name.
    fs::rename(home_ + "/Documents/Plots", home_ + "/Documents/Plots-old");
    fs::create_directory_symlink(home_ + "/Elsewhere", home_ + "/Documents/Plots");
    CallResult read = call("fs|read_text_file", obj({{"path", Json(hall)}}));
    EXPECT_FALSE(read.ok);
    // The error has to mention a link, so a plain "not found" would not pass.
    EXPECT_NE(read.error.find("link"), std::string::npos) << read.error;
    EXPECT_FALSE(write(hall, "redirected").ok);
    EXPECT_EQ(slurp(home_ + "/Elsewhere/hall.json"), "outside");

    std::string fifo = home_ + "/Documents/pipe.json";
    // A named pipe under Documents; once picked, reading it is refused with its base name,
    // pipe.json, in the error.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    platform_.next = DialogOutcome{{fifo}, ""};
    ASSERT_TRUE(call("dialog|open", Json::object()).ok);
    EXPECT_EQ(call("fs|read_text_file", obj({{"path", Json(fifo)}})).error, "not a regular file: pipe.json");
}

// The size check comes before parsing: padding of kMaxCallBytes plus the message's own framing is
// over the limit, and rfind(…, 0) == 0 checks that the error starts with "call too large".
TEST_F(ChannelTest, OversizedCallsAndForeignKeysAreNotParsed) {
    // A call over the size limit is refused whatever it holds.
    std::string huge = "{\"key\":\"" + builder_.invoke_key() + "\",\"cmd\":\"event|listen\",\"args\":\"" +
                       std::string(kMaxCallBytes, 'x') + "\"}";
    // Starts as a success so that the assertion shows `handle` really answered with a failure.
    CallResult r = CallResult::success();
    channel_->handle(huge, {"main", "main", "quorvel://localhost/"}, [&](CallResult x) { r = std::move(x); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.rfind("call too large", 0), 0u) << r.error;
    // The key is checked before the rest is read: members after a wrong key may be anything.
    std::string wrong = "{\"cmd\":\"event|listen\",\"key\":\"nope\",\"args\":" + std::string(1000, '[') + "}";
    channel_->handle(wrong, {"main", "main", "quorvel://localhost/"}, [&](CallResult x) { r = std::move(x); });
    EXPECT_EQ(r.error, "invalid invoke key");
}

// With no listener, emit returns 0 and the event is gone; a name with a space is refused at
// listen; only handler 7 receives "menu" and "other" reaches nobody; the delivered JSON carries
// the event, the handler as id, and the payload as raw JSON.
TEST_F(ChannelTest, EventsReachOnlyRegisteredListeners) {
    EXPECT_EQ(channel_->events().emit("menu", "\"new\""), 0u) << "an event nobody listens to is lost";
    ASSERT_TRUE(call("event|listen", obj({{"event", Json("menu")}, {"handler", Json(7)}})).ok);
    EXPECT_FALSE(call("event|listen", obj({{"event", Json("bad name")}, {"handler", Json(8)}})).ok);
    channel_->events().emit("menu", "\"new\"");
    channel_->events().emit("other", "1");
    EXPECT_EQ(platform_.delivered,
              std::vector<std::string>{"main#7 {\"event\":\"menu\",\"id\":7,\"payload\":\"new\"}"});
}

TEST_F(ChannelTest, ListenersOfAGoneDocumentAreNotKept) {
    // Null, so `call` uses the real invoke key.
    const std::string* own_key = nullptr;
    const Json listen = obj({{"event", Json("menu")}, {"handler", Json(1)}});
    // Listeners are tied to a document number: after forget("main", 2) the listener of document 1
    // is gone, and a late listen from document 1 is answered but never counted by emit.
    ASSERT_TRUE(call("event|listen", listen, "quorvel://localhost/", own_key, 1).ok);
    channel_->events().forget("main", 2);  // the page reloaded
    // A registration of the old document that arrives late is answered but never delivered to.
    EXPECT_TRUE(call("event|listen", listen, "quorvel://localhost/", own_key, 1).ok);
    EXPECT_EQ(channel_->events().emit("menu", "\"undo\""), 0u);
    ASSERT_TRUE(call("event|listen", listen, "quorvel://localhost/", own_key, 2).ok);
    // Only the listener registered from document 2 receives the event.
    EXPECT_EQ(channel_->events().emit("menu", "\"undo\""), 1u);
}

// A file given to the program before the page listens waits for it: the newest one, delivered
// once, never to a registration of a document that has gone.
TEST_F(ChannelTest, HeldEventsWaitForTheFirstLiveListener) {
    EventHub& events = channel_->events();
    // `hold` returns how many listeners got the event at once: 0 here, and the second payload
    // replaces the first, so only /b.json is delivered later.
    EXPECT_EQ(events.hold("open-file", "{\"path\":\"/a.json\"}"), 0u);
    EXPECT_EQ(events.hold("open-file", "{\"path\":\"/b.json\"}"), 0u);
    channel_->events().forget("main", 2);
    const Json listen = obj({{"event", Json("open-file")}, {"handler", Json(3)}});
    ASSERT_TRUE(call("event|listen", listen, "quorvel://localhost/", nullptr, 1).ok);
    EXPECT_TRUE(platform_.delivered.empty()) << "a late registration of the old document receives nothing";
    // The first listen from the live document takes the held event; handler 4 registers after it
    // was handed out, so delivered holds a single entry for handler 3.
    ASSERT_TRUE(call("event|listen", listen, "quorvel://localhost/", nullptr, 2).ok);
    ASSERT_TRUE(call("event|listen", obj({{"event", Json("open-file")}, {"handler", Json(4)}}), "quorvel://localhost/",
                     nullptr, 2).ok);
    EXPECT_EQ(platform_.delivered,
              std::vector<std::string>{"main#3 {\"event\":\"open-file\",\"id\":3,\"payload\":{\"path\":\"/b.json\"}}"});
    // With listeners there, a held event goes out at once, like any other.
    EXPECT_EQ(events.hold("open-file", "{}"), 2u);
}

// Only the application's own documents print, on the paper the page names (of the two it knows).
TEST_F(ChannelTest, PrintsOnlyTheApplicationsOwnDocumentsOnThePagesPaper) {
    using D = PrintDocument;
    using P = PrintPaper;
    // A null Json leaves that member out of the arguments; an empty `document` means a refusal is
    // expected, and `refusal` is the prefix its error must start with.
    struct Case {
        Json name, paper;
        std::optional<D> document;
        const char* refusal;
    };
    // A paper may be given without a document name; names and papers must match exactly, including
    // case, and non-string values are refused.
    const Case cases[] = {
        {Json(), Json(), D{}, nullptr},
        {Json("mic-plot"), Json(), D{"mic-plot", true}, nullptr},
        {Json("stage-plot"), Json("letter"), D{"stage-plot", true, P::Letter}, nullptr},
        {Json("input-list"), Json("A4"), D{"input-list", false, P::A4}, nullptr},
        {Json(), Json("letter"), D{"", false, P::Letter}, nullptr},
        {Json("Mic-Plot"), Json(), std::nullopt, "not a document of this application: "},
        {Json("../mic-plot"), Json("A4"), std::nullopt, "not a document of this application: "},
        {Json(3), Json(), std::nullopt, "not a document of this application: "},
        {Json::array(), Json(), std::nullopt, "not a document of this application: "},
        {Json("mic-plot"), Json("Letter"), std::nullopt, "not a paper: "},
        {Json("mic-plot"), Json("a4"), std::nullopt, "not a paper: "},
        {Json("mic-plot"), Json(4), std::nullopt, "not a paper: "},
    };
    // Only accepted calls add to `expected`, so the final comparison also shows that refused calls
    // printed nothing.
    std::vector<D> expected;
    for (const auto& c : cases) {
        Json args = Json::object();
        if (!c.name.is_null()) args.set("document", c.name);
        if (!c.paper.is_null()) args.set("paper", c.paper);
        CallResult r = call("webview|print", args);
        EXPECT_EQ(r.ok, bool(c.document)) << args.dump();
        if (c.document) expected.push_back(*c.document);
        else EXPECT_EQ(r.error.rfind(c.refusal, 0), 0u) << r.error;
    }
    EXPECT_EQ(platform_.printed, expected);
}

// A URL matching the pattern is launched; one whose host only begins with an allowed site's name
// is refused with the URL in the error and never launched.
TEST_F(ChannelTest, OpenerChecksItsPattern) {
    EXPECT_TRUE(call("opener|open_url", obj({{"url", Json("https://quorvel.app/terms")}})).ok);
    CallResult refused = call("opener|open_url", obj({{"url", Json("https://quorvel.app.evil.com/")}}));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "not allowed to open url https://quorvel.app.evil.com/");
    EXPECT_EQ(platform_.launched, std::vector<std::string>{"https://quorvel.app/terms"});
}

}  // namespace
}  // namespace quorvel
