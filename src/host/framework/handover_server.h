// The holder's side of later starts handing their files over (data_folder.h), within bounds that
// no caller on the socket can push aside: at most kMaxHandoverCalls calls at once, at most
// kMaxHandoverBytes from each, kHandoverCallMs for each to say all it has. At the cap the call held
// longest, which has had its chance to speak, gives way to the newest: a real start says all it
// has at once, so it is read as it is taken. When the program runs out of descriptors, taking
// calls rests for kAcceptRestMs. Calls run on a thread of their own, never on the window's.
// Plain POSIX, no toolkit.
#pragma once
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/data_folder.h"

namespace quorvel {

inline constexpr size_t kMaxHandoverCalls = 16;
inline constexpr int64_t kHandoverCallMs = 3000;
inline constexpr int64_t kAcceptRestMs = 250;

struct HandoverLimits {
    size_t calls = kMaxHandoverCalls;
    int64_t call_ms = kHandoverCallMs;
    int64_t rest_ms = kAcceptRestMs;
};

// A call whose files have been read whole. `answer` tells the later start they are taken and
// whether it heard so (one that gave up has opened a window of its own: its files are not
// opened here). The call counts towards the cap until it is answered or dropped.
class TakenHandover {
public:
    TakenHandover(int connection, std::vector<std::string> addresses, std::shared_ptr<std::atomic<size_t>> open)
        : connection_(connection), addresses_(std::move(addresses)), open_(std::move(open)) {}
    TakenHandover(const TakenHandover&) = delete;
    TakenHandover& operator=(const TakenHandover&) = delete;
    ~TakenHandover();

    const std::vector<std::string>& addresses() const { return addresses_; }
    bool answer();

private:
    Fd connection_;
    std::vector<std::string> addresses_;
    std::shared_ptr<std::atomic<size_t>> open_;
};

using HandoverTaken = std::function<void(std::shared_ptr<TakenHandover>)>;

// The calls on a listening socket, stepped by whoever waits on their descriptors: `service` does
// all that can be done at the time `now` (milliseconds of any steady clock) without waiting;
// `watched` and `wait_ms` say what to wait for before the next step.
class HandoverCalls {
public:
    // `listener` stays its owner's; `taken` receives each call read whole.
    HandoverCalls(int listener, HandoverTaken taken, HandoverLimits limits = {});
    HandoverCalls(const HandoverCalls&) = delete;
    HandoverCalls& operator=(const HandoverCalls&) = delete;

    // Reads what the calls held have sent, closes those whose time has run out, then takes the
    // calls waiting on the listener (at most the cap's worth a step, each read as it is taken).
    void service(int64_t now);
    // The listener (unless taking calls rests) and the calls held, to be polled for input.
    std::vector<pollfd> watched(int64_t now) const;
    // How long to wait at most before the next step (-1: until a descriptor is ready).
    int wait_ms(int64_t now) const;

    // Calls held while they are read, and calls read whole but not yet answered.
    size_t held() const { return calls_.size(); }
    size_t taken() const { return *taken_open_; }
    bool resting(int64_t now) const { return now < rest_until_; }

private:
    struct Call {
        Fd fd;
        int64_t ends;
        HandoverReader reader;
    };
    // Reads the call at `at`; false when it is over (read whole and passed on, or closed).
    bool read(Call& call);
    void take_waiting(int64_t now);

    int listener_;
    HandoverTaken taken_;
    HandoverLimits limits_;
    std::deque<Call> calls_;  // the longest held first
    std::shared_ptr<std::atomic<size_t>> taken_open_;
    int64_t rest_until_ = 0;
};

// HandoverCalls stepped on a thread of its own until the object goes; `taken` is called there.
class HandoverServer {
public:
    HandoverServer(int listener, HandoverTaken taken, HandoverLimits limits = {});
    ~HandoverServer();
    HandoverServer(const HandoverServer&) = delete;
    // False when no thread could be started (the program is out of descriptors).
    bool running() const { return thread_.joinable(); }
    HandoverServer& operator=(const HandoverServer&) = delete;

private:
    void run();

    HandoverCalls calls_;
    Fd wake_;
    std::thread thread_;
};

}  // namespace quorvel
