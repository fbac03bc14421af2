// The data folder's lock, the handover of a later start's files, the copy a start runs on when it
// may not write the folder, and the program's own folders beside it (its settings, the socket's
// runtime folder), against real files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "framework/data_folder.h"
#include "framework/user_folders.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

// What a handover came to, as a line: "taken", "not now: …" or "never: …".
std::string said(const Handover& h) {
    switch (h.result) {
        case Handover::Result::Taken: return "taken";
        case Handover::Result::NotNow: return "not now: " + h.why;
        case Handover::Result::Never: break;
    }
    return "never: " + h.why;
}

// The holder's side of one handover: waits for the one call on `listener`, reads it whole into
// `reader` and answers that its files are taken.
void take_one_handover(int listener, HandoverReader& reader) {
    int conn = -1;
    for (;;) {
        conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn >= 0 || errno != EAGAIN) break;
        std::this_thread::yield();
    }
    ASSERT_GE(conn, 0);
    EXPECT_TRUE(peer_is_this_user(conn));
    char buf[7];
    while (reader.status() == HandoverReader::Status::More) {
        const ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        reader.feed(buf, size_t(n));
    }
    ASSERT_EQ(::write(conn, kHandoverTaken, std::strlen(kHandoverTaken)), ssize_t(std::strlen(kHandoverTaken)));
    ::close(conn);
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvel-data-test-XXXXXX";
        root_ = mkdtemp(tmpl);
        data_ = root_ + "/data";
        outside_ = root_ + "/outside";
        fs::create_directories(data_);
        fs::create_directories(outside_);
    }
    void TearDown() override { fs::remove_all(root_); }

    Fd open_dir(const std::string& path) const { return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string root_, data_, outside_;
};

TEST_F(DataFolderTest, OneHolderAtATimeAndTheLockGoesWithIt) {
    Fd folder = open_dir(data_);
    {
        FolderLock first = FolderLock::take(folder.get());
        ASSERT_EQ(first.state(), FolderLock::State::Held) << first.error();
        EXPECT_GE(first.listener(), 0);
        EXPECT_TRUE(fs::is_socket(data_ + "/" + kSocketName));
        // Each take opens the lock afresh, as another program would.
        EXPECT_EQ(FolderLock::take(folder.get()).state(), FolderLock::State::Taken);
        first.stop_listening();
        EXPECT_EQ(first.listener(), -1);
        EXPECT_EQ(FolderLock::take(folder.get()).state(), FolderLock::State::Taken) << "the lock outlasts listening";
    }
    // Its holder gone (as a program that crashed), the lock is free, and the socket it left
    // behind is replaced.
    FolderLock next = FolderLock::take(folder.get());
    ASSERT_EQ(next.state(), FolderLock::State::Held) << next.error();
    EXPECT_GE(next.listener(), 0);
}

// Let go as the program ends, the lock takes its file and socket away: a start that had opened
// the old file meanwhile holds nothing by it and takes the folder's new file instead.
TEST_F(DataFolderTest, ReleasedTheLockLeavesNeitherItsFileNorItsSocket) {
    Fd folder = open_dir(data_);
    FolderLock first = FolderLock::take(folder.get());
    ASSERT_EQ(first.state(), FolderLock::State::Held) << first.error();
    Fd opened_before(::openat(folder.get(), kLockName, O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(opened_before);
    first.release();
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ + "/" + kLockName)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ + "/" + kSocketName)));
    ASSERT_EQ(::flock(opened_before.get(), LOCK_EX | LOCK_NB), 0) << "the old file is nobody's";
    FolderLock next = FolderLock::take(folder.get());
    ASSERT_EQ(next.state(), FolderLock::State::Held) << next.error();
    EXPECT_EQ(FolderLock::take(folder.get()).state(), FolderLock::State::Taken);

    // What stands at the names since is another's, and stays.
    next.stop_listening();
    fs::remove(data_ + "/" + kSocketName);
    write(data_ + "/" + kSocketName, "another's");
    next.release();
    EXPECT_EQ(read(data_ + "/" + kSocketName), "another's");
}

TEST_F(DataFolderTest, LinksInTheLocksAndTheSocketsPlaceAreNotFollowed) {
    const std::string target = outside_ + "/precious";
    write(target, "keep");
    for (const char* name : {kLockName, kSocketName}) fs::create_symlink(target, data_ + "/" + name);
    Fd folder = open_dir(data_);
    FolderLock lock = FolderLock::take(folder.get());
    ASSERT_EQ(lock.state(), FolderLock::State::Held) << lock.error();
    EXPECT_EQ(read(target), "keep");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data_ + "/" + kLockName)));
    EXPECT_TRUE(fs::is_socket(fs::symlink_status(data_ + "/" + kSocketName)));
    EXPECT_EQ(fs::directory_iterator(outside_)->path(), target);

    // A later start does not hand its files through a link either, even to a live socket.
    const std::string other = root_ + "/other";
    fs::create_directories(other);
    fs::create_symlink(data_ + "/" + kSocketName, other + "/" + kSocketName);
    Fd other_folder = open_dir(other);
    EXPECT_EQ(said(hand_over(other_folder.get(), {"file:///x.json"}, 10000)), "not now: quorvel.socket is not a socket yet");
}

TEST_F(DataFolderTest, ALaterStartsFilesReachTheHolder) {
    Fd folder = open_dir(data_);
    FolderLock lock = FolderLock::take(folder.get());
    ASSERT_EQ(lock.state(), FolderLock::State::Held);
    HandoverReader reader;
    std::thread holder([&] { take_one_handover(lock.listener(), reader); });
    const std::vector<std::string> files = {"file:///home/me/first%20hall.json", "file:///home/me/second.json"};
    EXPECT_EQ(said(hand_over(folder.get(), files, 60 * 60 * 1000)), "taken");
    holder.join();
    EXPECT_EQ(reader.status(), HandoverReader::Status::Done);
    EXPECT_EQ(reader.addresses(), files);
}

TEST_F(DataFolderTest, AHolderThatNeverAnswersOrIsGoneIsReportedNotWaitedForEver) {
    Fd folder = open_dir(data_);
    // No socket yet, and no word from a holder: one may be setting its socket up.
    EXPECT_EQ(said(hand_over(folder.get(), {}, 60 * 60 * 1000)), "not now: no socket to hand over to yet");
    FolderLock lock = FolderLock::take(folder.get());
    ASSERT_EQ(lock.state(), FolderLock::State::Held);
    // Connected (the system queues it) but never read: the wait ends with the time given.
    EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 50)), "never: the program running does not answer");
    // Listening stopped while the lock is held (a program closing): refused at once, and worth
    // trying again until the lock is free.
    lock.stop_listening();
    EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 60 * 60 * 1000)),
              "not now: cannot reach the program running: Connection refused");
    // The socket gone while the holder says it listens: nothing to wait for.
    ASSERT_EQ(::unlinkat(folder.get(), kSocketName, 0), 0);
    EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 60 * 60 * 1000)), "never: no socket to hand over to");
}

TEST_F(DataFolderTest, TheHandoverReaderTakesOnlyItsOwnMessageWithinBounds) {
    using S = HandoverReader::Status;
    const std::string good = handover_message({"file:///a.json", "file:///b%0A.json"});
    const auto repeated = [](const std::string& text, size_t n) {
        std::string r;
        for (size_t i = 0; i < n; ++i) r += text;
        return r;
    };
    // One address filling the message to the last byte allowed.
    const std::string head = "quorvel-open 1\nfile:///";
    const std::string at_most = head + std::string(kMaxHandoverBytes - head.size() - 2, 'a') + "\n\n";
    struct Case {
        const char* what;
        std::string bytes;
        S status;
        size_t files;
    };
    const Case cases[] = {
        {"its message", good, S::Done, 2},
        {"no files", handover_message({}), S::Done, 0},
        {"cut short", good.substr(0, good.size() - 1), S::More, 2},
        {"another message", "GET / HTTP/1.0\n\n", S::Refused, 0},
        {"a control character", "quorvel-open 1\nfile:///a\r.json\n\n", S::Refused, 0},
        {"too many files", "quorvel-open 1\n" + repeated("file:///a.json\n", kMaxHandoverFiles + 1) + "\n", S::Refused,
         kMaxHandoverFiles},
        {"as large as may be", at_most, S::Done, 1},
        {"a byte too large", at_most.substr(0, at_most.size() - 2) + "a\n\n", S::Refused, 1},
        {"much without an end", "quorvel-open 1\n" + std::string(1 << 20, 'a'), S::Refused, 0},
    };
    for (const auto& c : cases) {
        // Byte by byte as well as at once: the bytes arrive however the system splits them.
        for (size_t step : {c.bytes.size(), size_t(1)}) {
            HandoverReader r;
            for (size_t at = 0; at < c.bytes.size(); at += step) r.feed(c.bytes.data() + at, std::min(step, c.bytes.size() - at));
            EXPECT_EQ(r.status(), c.status) << c.what;
            EXPECT_EQ(r.addresses().size(), c.files) << c.what;
        }
    }
}

TEST_F(DataFolderTest, ALaterStartsMessageKeepsTheLastFilesThatFit) {
    // Only the last file given opens: earlier ones give way to it when they do not all fit.
    const std::string big = "file:///" + std::string(20000, 'b');
    struct Case {
        const char* what;
        std::vector<std::string> given;
        std::vector<std::string> sent;
    };
    std::vector<std::string> many(kMaxHandoverFiles + 5, "file:///a.json");
    many.back() = "file:///last.json";
    const Case cases[] = {
        {"all fit", {"file:///a.json", "file:///b.json"}, {"file:///a.json", "file:///b.json"}},
        {"too many", many, {many.end() - kMaxHandoverFiles, many.end()}},
        {"too large", {big, big, big, big, "file:///last.json"}, {big, big, big, "file:///last.json"}},
        {"the last alone too large", {"file:///a.json", "file:///" + std::string(kMaxHandoverBytes, 'c')}, {}},
    };
    for (const auto& c : cases) {
        const std::string m = handover_message(c.given);
        EXPECT_LE(m.size(), kMaxHandoverBytes) << c.what;
        HandoverReader r;
        EXPECT_EQ(r.feed(m.data(), m.size()), HandoverReader::Status::Done) << c.what;
        EXPECT_EQ(r.addresses(), c.sent) << c.what;
    }
}

TEST_F(DataFolderTest, WhatStandsAtTheSocketsNameGoesWhereThatIsSafeElseLaterStartsLearnWhyAtOnce) {
    const std::string target = outside_ + "/precious";
    write(target, "keep");
    const std::string place = data_ + "/" + kSocketName;
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::string refusal;  // empty: the name is cleared and the holder listens
    };
    const Case cases[] = {
        {"nothing", [] {}, ""},
        {"a link out", [&] { fs::create_symlink(target, place); }, ""},
        {"a file of ours", [&] { write(place, "stale"); }, ""},
        {"a FIFO of ours", [&] { ASSERT_EQ(::mkfifo(place.c_str(), 0600), 0); }, ""},
        {"an empty folder", [&] { fs::create_directory(place); }, ""},
        {"a folder holding a file",
         [&] {
             fs::create_directory(place);
             write(place + "/inside", "kept");
         },
         "a folder that is not empty stands at quorvel.socket"},
        {"another user's file",
         [&] {
             write(place, "theirs");
             // Only root may give a file away; others cannot show this case.
             if (::geteuid() == 0) ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
         },
         ::geteuid() == 0 ? "another user's file stands at quorvel.socket" : ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(place);
        c.plant();
        Fd folder = open_dir(data_);
        FolderLock lock = FolderLock::take(folder.get());
        ASSERT_EQ(lock.state(), FolderLock::State::Held);
        EXPECT_EQ(lock.error(), c.refusal);
        EXPECT_EQ(read(target), "keep");
        if (c.refusal.empty()) {
            EXPECT_GE(lock.listener(), 0);
            EXPECT_TRUE(fs::is_socket(fs::symlink_status(place)));
            EXPECT_EQ(listening_note(folder.get()), kListening);
            // Swapped for a folder while the holder listens: a later start does not wait for it.
            fs::remove(place);
            fs::create_directory(place);
            EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 60 * 60 * 1000)),
                      "never: quorvel.socket is not a socket");
            continue;
        }
        // What stands there stays, and a later start learns why at once.
        EXPECT_EQ(lock.listener(), -1);
        EXPECT_FALSE(fs::is_socket(fs::symlink_status(place)));
        if (fs::is_directory(place)) EXPECT_EQ(read(place + "/inside"), "kept");
        EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 60 * 60 * 1000)),
                  "never: the program running takes no files: " + c.refusal);
    }
}

TEST_F(DataFolderTest, TheCopyTakesFoldersAndFilesAndLeavesLinksAndSpecialFilesOut) {
    fs::create_directories(data_ + "/localstorage/deeper");
    write(data_ + "/localstorage/quorvel_localhost_0.localstorage", "the saved plan");
    write(data_ + "/localstorage/deeper/more", "more");
    write(data_ + "/print-settings.ini", "[Print Settings]\n");
    write(outside_ + "/secret", "not ours");
    fs::create_symlink(outside_ + "/secret", data_ + "/linked-file");
    fs::create_directory_symlink(outside_, data_ + "/linked-folder");
    ASSERT_EQ(::mkfifo((data_ + "/pipe").c_str(), 0600), 0);

    const std::string copy = root_ + "/copy";
    fs::create_directories(copy);
    Fd from = open_dir(data_), to = open_dir(copy);
    ASSERT_EQ(copy_folder_tree(from.get(), to.get(), 1 << 20), "");
    std::vector<std::string> copied;
    for (const auto& e : fs::recursive_directory_iterator(copy)) copied.push_back(fs::relative(e.path(), copy).string());
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"localstorage", "localstorage/deeper", "localstorage/deeper/more",
                                                "localstorage/quorvel_localhost_0.localstorage", "print-settings.ini"}));
    EXPECT_EQ(read(copy + "/localstorage/quorvel_localhost_0.localstorage"), "the saved plan");

    // More than the bound: stopped, with the reason.
    const std::string small = root_ + "/small";
    fs::create_directories(small);
    Fd small_fd = open_dir(small);
    EXPECT_EQ(copy_folder_tree(from.get(), small_fd.get(), 10), "the data folder holds too much to copy");

    // The folder's own lock and socket are not copied: the copy has a lock of its own.
    FolderLock held = FolderLock::take(from.get());
    const std::string locked = root_ + "/locked";
    fs::create_directories(locked);
    Fd locked_fd = open_dir(locked);
    ASSERT_EQ(FolderLock::take(locked_fd.get(), false).state(), FolderLock::State::Held);
    ASSERT_EQ(copy_folder_tree(from.get(), locked_fd.get(), 1 << 20), "");
    EXPECT_FALSE(fs::exists(locked + "/" + kSocketName));

    // Removed whole; what a link inside pointed to stays.
    Fd root = open_dir(root_);
    remove_tree(root.get(), "data");
    EXPECT_FALSE(fs::exists(data_));
    EXPECT_EQ(read(outside_ + "/secret"), "not ours");
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST_F(DataFolderTest, CopiesWhoseProgramHasEndedAreRemovedOthersKept) {
    for (const char* name : {"quorvel-data-ended", "quorvel-data-running", "quorvel-data-unlocked", "other-folder"}) {
        fs::create_directories(root_ + "/" + name + "/localstorage");
        write(root_ + "/" + name + "/localstorage/plan", "a plan");
    }
    fs::create_directory_symlink(outside_, root_ + "/quorvel-data-link");
    write(outside_ + "/kept", "not ours");
    Fd ended_fd = open_dir(root_ + "/quorvel-data-ended");
    FolderLock::take(ended_fd.get(), false);  // taken and let go again, as by a program that ended
    Fd running_fd = open_dir(root_ + "/quorvel-data-running");
    FolderLock running = FolderLock::take(running_fd.get(), false);
    ASSERT_EQ(running.state(), FolderLock::State::Held);

    Fd root = open_dir(root_);
    remove_stale_copies(root.get(), "quorvel-data-");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root_)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"data", "other-folder", "outside", "quorvel-data-link", "quorvel-data-running"}));
    EXPECT_EQ(read(outside_ + "/kept"), "not ours");
}

// The settings and the socket follow XDG's variables; a relative or empty one counts as unset.
TEST(UserFolders, FollowXdgsVariablesElseTheirDefaults) {
    struct Case {
        std::string config, runtime, cache, want_config, want_runtime;
    };
    const Case cases[] = {
        {"/cfg", "/run/user/1000", "/cch", "/cfg/quorvel", "/run/user/1000/quorvel"},
        {"", "", "", "/home/me/.config/quorvel", "/home/me/.cache/quorvel/runtime"},
        {"relative/cfg", "relative/run", "/cch", "/home/me/.config/quorvel", "/cch/quorvel/runtime"},
        {"/cfg", "", "relative/cache", "/cfg/quorvel", "/home/me/.cache/quorvel/runtime"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config_folder(c.config, "/home/me"), c.want_config) << c.config;
        EXPECT_EQ(runtime_folder(c.runtime, c.cache, "/home/me"), c.want_runtime) << c.runtime << " " << c.cache;
    }
}

// The program's own folder is made with its parents, private when asked, and never reached
// through a link or another's folder: what is planted there is refused and left as it is.
TEST_F(DataFolderTest, OwnFoldersArePrivateAndNeverReachedThroughALink) {
    const auto mode = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::all; };
    auto made = open_own_folder(root_ + "/run/deep/quorvel", true);
    ASSERT_TRUE(made) << made.error;
    EXPECT_EQ(mode(root_ + "/run/deep/quorvel"), fs::perms::owner_all);
    EXPECT_EQ(mode(root_ + "/run/deep"), fs::perms::owner_all);
    // Open to others before: made private; a settings folder is left as the user set it.
    fs::create_directories(root_ + "/open/quorvel");
    fs::permissions(root_ + "/open/quorvel", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(open_own_folder(root_ + "/open/quorvel", false));
    EXPECT_NE(mode(root_ + "/open/quorvel"), fs::perms::owner_all);
    ASSERT_TRUE(open_own_folder(root_ + "/open/quorvel", true));
    EXPECT_EQ(mode(root_ + "/open/quorvel"), fs::perms::owner_all);
    // A link to a folder outside, a link to nowhere, a file.
    fs::create_directories(root_ + "/planted");
    fs::create_directory_symlink(outside_, root_ + "/planted/link");
    fs::create_symlink(root_ + "/nowhere", root_ + "/planted/dangling");
    write(root_ + "/planted/file", "a file");
    for (const char* name : {"link", "dangling", "file"}) {
        auto refused = open_own_folder(root_ + "/planted/" + name, true);
        EXPECT_FALSE(refused) << name;
        EXPECT_NE(refused.error.find("not a folder"), std::string::npos) << refused.error;
    }
    EXPECT_TRUE(fs::is_empty(outside_));
    EXPECT_FALSE(fs::exists(root_ + "/nowhere"));
    EXPECT_EQ(mode(outside_), mode(data_));
}

// The holder's socket stands in the runtime folder under a name drawn from what the data folder
// is, the same for every path to it and another for another folder; only its user may use it,
// and a later start reaches it there.
TEST_F(DataFolderTest, TheSocketStandsInTheRuntimeFolderUnderTheDataFoldersName) {
    auto runtime = open_own_folder(root_ + "/run/quorvel", true);
    ASSERT_TRUE(runtime) << runtime.error;
    Fd folder = open_dir(data_);
    fs::create_directory_symlink(data_, root_ + "/data-link");
    const std::string name = socket_name_for(folder.get());
    EXPECT_EQ(socket_name_for(open_dir(root_ + "/data-link").get()), name);
    EXPECT_NE(socket_name_for(open_dir(outside_).get()), name);
    const SocketPlace place{runtime.value->get(), name};
    FolderLock lock = FolderLock::take(folder.get(), true, place);
    ASSERT_EQ(lock.state(), FolderLock::State::Held);
    ASSERT_EQ(lock.error(), "");
    const std::string socket = root_ + "/run/quorvel/" + name;
    ASSERT_TRUE(fs::is_socket(fs::symlink_status(socket)));
    EXPECT_EQ(fs::symlink_status(socket).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(data_ + "/" + kSocketName));
    HandoverReader reader;
    std::thread holder([&] { take_one_handover(lock.listener(), reader); });
    EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 60 * 60 * 1000, place)), "taken");
    holder.join();
    EXPECT_EQ(reader.addresses(), std::vector<std::string>{"file:///x.json"});
    // A later start that looks beside the lock finds nothing there.
    EXPECT_EQ(said(hand_over(folder.get(), {"file:///x.json"}, 60 * 60 * 1000)), "never: no socket to hand over to");
}

// A choice kept by an earlier build in the data folder moves to the settings folder once: then
// only the settings folder's is read, and one planted in the old place again stays there, unread.
// A link, a FIFO or a larger file in the old place is not read.
TEST_F(DataFolderTest, AKeptFileMovesToItsNewFolderOnce) {
    const std::string settings = root_ + "/settings";
    fs::create_directories(settings);
    Fd from = open_dir(data_), to = open_dir(settings);
    EXPECT_EQ(move_kept_file(from.get(), to.get(), "page-setup.ini", 64), "") << "nothing to move";
    EXPECT_FALSE(fs::exists(settings + "/page-setup.ini"));
    write(data_ + "/page-setup.ini", "[Page Setup]\nPPDName=Letter\n");
    EXPECT_EQ(move_kept_file(from.get(), to.get(), "page-setup.ini", 64), "");
    EXPECT_EQ(read(settings + "/page-setup.ini"), "[Page Setup]\nPPDName=Letter\n");
    EXPECT_FALSE(fs::exists(data_ + "/page-setup.ini"));
    write(data_ + "/page-setup.ini", "[Page Setup]\nPPDName=A4\n");
    EXPECT_EQ(move_kept_file(from.get(), to.get(), "page-setup.ini", 64), "");
    EXPECT_EQ(read(settings + "/page-setup.ini"), "[Page Setup]\nPPDName=Letter\n");
    EXPECT_EQ(read(data_ + "/page-setup.ini"), "[Page Setup]\nPPDName=A4\n");

    write(outside_ + "/secret", "not ours");
    fs::create_symlink(outside_ + "/secret", data_ + "/linked.ini");
    ASSERT_EQ(::mkfifo((data_ + "/pipe.ini").c_str(), 0600), 0);
    write(data_ + "/large.ini", std::string(65, 'x'));
    for (const char* name : {"linked.ini", "pipe.ini", "large.ini"}) {
        EXPECT_NE(move_kept_file(from.get(), to.get(), name, 64), "") << name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(settings + "/" + name))) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(data_ + "/" + name))) << name;
    }
    EXPECT_EQ(read(outside_ + "/secret"), "not ours");
}

}  // namespace
}  // namespace quorvel
