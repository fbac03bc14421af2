// The holder's side of later starts handing their files over, under callers that hold calls
// open, send too much, say nothing or come in floods; stepped by hand with a clock of the test's
// own, on a real socket in a temporary folder. Then the same on its own thread with a real later
// start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "framework/handover_server.h"

namespace fs = std::filesystem;

namespace quorvel {
namespace {

class HandoverCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvel-handover-test-XXXXXX";
        root_ = mkdtemp(tmpl);
        folder_ = Fd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        lock_ = FolderLock::take(folder_.get());
        ASSERT_EQ(lock_.state(), FolderLock::State::Held);
        ASSERT_GE(lock_.listener(), 0) << lock_.error();
    }
    void TearDown() override { fs::remove_all(root_); }

    // A caller connected to the holder's socket (queued until the holder takes it).
    Fd call() const {
        Fd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", root_.c_str(), kSocketName);
        EXPECT_EQ(::connect(s.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        return s;
    }
    static void say(const Fd& caller, const std::string& bytes) {
        ASSERT_EQ(::send(caller.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // What the caller has heard so far: "taken\n", "closed" once the holder has closed the call,
    // or nothing.
    static std::string heard(const Fd& caller) {
        std::string got;
        char buf[64];
        for (;;) {
            const ssize_t n = ::recv(caller.get(), buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) got.append(buf, size_t(n));
            else if (n == 0 || errno != EAGAIN) return got + "closed";
            else return got;
        }
    }

    std::string root_;
    Fd folder_;
    FolderLock lock_;
    // The calls read whole, answered at once unless `hold_` keeps them.
    std::vector<std::vector<std::string>> delivered_;
    std::vector<std::shared_ptr<TakenHandover>> held_;
    bool hold_ = false;
    HandoverTaken taken() {
        return [this](std::shared_ptr<TakenHandover> t) {
            delivered_.push_back(t->addresses());
            if (hold_) held_.push_back(t);
            else t->answer();
        };
    }
};

const std::string kOneFile = handover_message({"file:///hall.json"});

TEST_F(HandoverCallsTest, AtTheCapTheCallHeldLongestGivesWayAndEveryCallIsReadBeforeItCan) {
    HandoverCalls calls(lock_.listener(), taken(), {4, 1000, 100});
    std::vector<Fd> idle;
    for (int i = 0; i < 6; ++i) idle.push_back(call());
    // The cap's worth a step.
    calls.service(0);
    EXPECT_EQ(calls.held(), 4u);
    for (const auto& c : idle) EXPECT_EQ(heard(c), "");
    calls.service(1);
    EXPECT_EQ(calls.held(), 4u);
    std::vector<std::string> heard_idle;
    for (const auto& c : idle) heard_idle.push_back(heard(c));
    EXPECT_EQ(heard_idle, (std::vector<std::string>{"closed", "closed", "", "", "", ""}));

    // A real start at the cap says all it has at once: read as it is taken.
    Fd real = call();
    say(real, kOneFile);
    calls.service(2);
    EXPECT_EQ(heard(real), "taken\nclosed");
    EXPECT_EQ(delivered_, (std::vector<std::vector<std::string>>{{"file:///hall.json"}}));
    EXPECT_EQ(heard(idle[2]), "closed");

    // One taken before it spoke is read again before a flood can push it out.
    Fd slow = call();
    calls.service(3);
    say(slow, kOneFile);
    std::vector<Fd> flood;
    for (int i = 0; i < 4; ++i) flood.push_back(call());
    calls.service(4);
    EXPECT_EQ(heard(slow), "taken\nclosed");
    EXPECT_EQ(delivered_.size(), 2u);
    EXPECT_EQ(calls.held(), 4u);
}

TEST_F(HandoverCallsTest, ACallReadWholeHoldsItsPlaceUntilAnsweredAndOneBeyondTheCapIsClosedAtOnce) {
    hold_ = true;
    HandoverCalls calls(lock_.listener(), taken(), {2, 1000, 100});
    Fd a = call(), b = call();
    say(a, kOneFile);
    say(b, kOneFile);
    calls.service(0);
    EXPECT_EQ(calls.taken(), 2u);
    EXPECT_EQ(calls.held(), 0u);
    Fd refused = call();
    calls.service(1);
    EXPECT_EQ(heard(refused), "closed");
    EXPECT_EQ(calls.held(), 0u);

    EXPECT_TRUE(held_[0]->answer());
    held_.erase(held_.begin());
    EXPECT_EQ(heard(a), "taken\nclosed");
    EXPECT_EQ(calls.taken(), 1u);
    Fd next = call();
    calls.service(2);
    EXPECT_EQ(calls.held(), 1u);
    EXPECT_EQ(heard(next), "");

    // A caller that gave up is not told, and the answer says so.
    b = Fd();
    EXPECT_FALSE(held_[0]->answer());
}

TEST_F(HandoverCallsTest, EachCallHasItsBytesAndItsTime) {
    const int64_t kTime = 1000;
    HandoverCalls calls(lock_.listener(), taken(), {16, kTime, 100});
    const std::string start = "quorvel-open 1\n";
    const std::string head = start + "file:///";
    const std::string largest = head + std::string(kMaxHandoverBytes - head.size() - 2, 'a') + "\n\n";
    struct Case {
        const char* what;
        std::string first;  // said at once
        std::string later;  // said after the call's time has run out, before the holder looks again
        // All heard after the first step, after a step just in time, after a step too late.
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"the largest message", largest, "", {"taken\nclosed", "taken\nclosed", "taken\nclosed"}},
        {"a byte more without an end", start + std::string(kMaxHandoverBytes, 'a'), "", {"closed", "closed", "closed"}},
        {"another message", "GET / HTTP/1.0\r\n\r\n", "", {"closed", "closed", "closed"}},
        {"nothing", "", "", {"", "", "closed"}},
        {"half a message", start, "", {"", "", "closed"}},
        {"the rest in time for the look", start, "file:///hall.json\n\n", {"", "", "taken\nclosed"}},
    };
    std::vector<Fd> callers;
    for (const auto& c : cases) {
        callers.push_back(call());
        if (!c.first.empty()) say(callers.back(), c.first);
    }
    std::vector<std::vector<std::string>> got(callers.size());
    const auto step = [&](int64_t now) {
        calls.service(now);
        for (size_t i = 0; i < callers.size(); ++i) {
            const std::string before = got[i].empty() ? "" : got[i].back();
            const bool over = before.size() >= 6 && before.compare(before.size() - 6, 6, "closed") == 0;
            got[i].push_back(over ? before : before + heard(callers[i]));
        }
    };
    step(0);
    step(kTime - 1);
    for (size_t i = 0; i < callers.size(); ++i)
        if (!cases[i].later.empty()) say(callers[i], cases[i].later);
    step(kTime + 500);
    for (size_t i = 0; i < callers.size(); ++i) EXPECT_EQ(got[i], cases[i].heard) << cases[i].what;
    EXPECT_EQ(calls.held(), 0u);
    EXPECT_EQ(calls.wait_ms(kTime + 500), -1);
}

TEST_F(HandoverCallsTest, OutOfDescriptorsTakingCallsRestsInsteadOfWakingAgainAtOnce) {
    HandoverCalls calls(lock_.listener(), taken(), {16, 1000, 100});
    Fd waiting = call();
    say(waiting, kOneFile);
    // The program's descriptors used up: every number below a lowered limit taken.
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    // Given back however the test ends.
    const std::unique_ptr<rlimit, void (*)(rlimit*)> restore(&was, [](rlimit* r) { ::setrlimit(RLIMIT_NOFILE, r); });
    rlimit low = was;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<Fd> filler;
    for (;;) {
        Fd fd(::dup(folder_.get()));
        if (!fd) break;
        filler.push_back(std::move(fd));
    }
    calls.service(0);
    EXPECT_TRUE(calls.resting(0));
    // Not watched while it rests, and the wait ends when the rest does.
    for (const auto& p : calls.watched(0)) EXPECT_NE(p.fd, lock_.listener());
    EXPECT_EQ(calls.wait_ms(0), 100);
    calls.service(99);
    EXPECT_EQ(heard(waiting), "");

    filler.clear();
    calls.service(100);
    EXPECT_FALSE(calls.resting(100));
    EXPECT_EQ(heard(waiting), "taken\nclosed");
}

TEST_F(HandoverCallsTest, OnItsOwnThreadALaterStartIsTakenBesideCallsThatSayNothing) {
    std::mutex mutex;
    std::vector<std::vector<std::string>> delivered;
    std::vector<Fd> idle;
    {
        HandoverServer server(lock_.listener(), [&](std::shared_ptr<TakenHandover> t) {
            std::lock_guard<std::mutex> lock(mutex);
            delivered.push_back(t->addresses());
            t->answer();
        });
        ASSERT_TRUE(server.running());
        for (size_t i = 0; i < kMaxHandoverCalls; ++i) idle.push_back(call());
        const std::vector<std::string> files = {"file:///home/me/first%20hall.json", "file:///home/me/second.json"};
        // As a later start does: again while the holder has too many calls waiting.
        Handover h;
        do h = hand_over(folder_.get(), files, 60 * 60 * 1000);
        while (h.result == Handover::Result::NotNow);
        EXPECT_EQ(h.result, Handover::Result::Taken) << h.why;
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(delivered, std::vector<std::vector<std::string>>{files});
    }
    // Gone with the server: the calls it held are closed (all had been taken before the later
    // start's, one of them to give way to it).
    for (const auto& c : idle) EXPECT_EQ(heard(c), "closed");
}

}  // namespace
}  // namespace quorvel
