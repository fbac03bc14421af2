#include "framework/handover_server.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {

TakenHandover::~TakenHandover() { --*open_; }

bool TakenHandover::answer() {
    const size_t said = std::strlen(kHandoverTaken);
    const bool heard = ::send(connection_.get(), kHandoverTaken, said, MSG_NOSIGNAL) == ssize_t(said);
    connection_ = Fd();
    return heard;
}

HandoverCalls::HandoverCalls(int listener, HandoverTaken taken, HandoverLimits limits)
    : listener_(listener), taken_(std::move(taken)), limits_(limits), taken_open_(std::make_shared<std::atomic<size_t>>(0)) {}

bool HandoverCalls::read(Call& call) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(call.fd.get(), buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        // Ended, failed, or more than a message may hold: closed.
        if (n <= 0 || call.reader.feed(buf, size_t(n)) == HandoverReader::Status::Refused) return false;
        if (call.reader.status() == HandoverReader::Status::Done) {
            ++*taken_open_;
            taken_(std::make_shared<TakenHandover>(call.fd.release(), call.reader.addresses(), taken_open_));
            return false;
        }
    }
}

void HandoverCalls::service(int64_t now) {
    // What has come is read before any time is judged: a step that comes late takes a call whose
    // bytes came in time.
    for (auto it = calls_.begin(); it != calls_.end();) it = read(*it) && it->ends > now ? it + 1 : calls_.erase(it);
    if (!resting(now)) take_waiting(now);
}

void HandoverCalls::take_waiting(int64_t now) {
    // At most the cap's worth a step: each call held is read once more before it can give way.
    for (size_t n = 0; n < limits_.calls; ++n) {
        Fd fd(::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors (or worse): the call stays queued and the listener unwatched
            // for a while, which would otherwise wake this at once, again and again.
            if (errno != EAGAIN) rest_until_ = now + limits_.rest_ms;
            return;
        }
        if (!peer_is_this_user(fd.get())) continue;
        // Calls read whole and waiting for their answer hold their place.
        if (calls_.size() + *taken_open_ >= limits_.calls) {
            if (calls_.empty()) continue;
            calls_.pop_front();
        }
        calls_.push_back({std::move(fd), now + limits_.call_ms, {}});
        if (!read(calls_.back())) calls_.pop_back();
    }
}

std::vector<pollfd> HandoverCalls::watched(int64_t now) const {
    std::vector<pollfd> fds;
    if (!resting(now)) fds.push_back({listener_, POLLIN, 0});
    for (const auto& c : calls_) fds.push_back({c.fd.get(), POLLIN, 0});
    return fds;
}

int HandoverCalls::wait_ms(int64_t now) const {
    int64_t until = resting(now) ? rest_until_ : INT64_MAX;
    for (const auto& c : calls_) until = std::min(until, c.ends);
    if (until == INT64_MAX) return -1;
    return int(std::max<int64_t>(0, std::min<int64_t>(until - now, 60 * 1000)));
}

HandoverServer::HandoverServer(int listener, HandoverTaken taken, HandoverLimits limits)
    : calls_(listener, std::move(taken), limits), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_) thread_ = std::thread([this] { run(); });
}

HandoverServer::~HandoverServer() {
    if (!thread_.joinable()) return;
    const uint64_t one = 1;
    while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
}

void HandoverServer::run() {
    for (;;) {
        int64_t now = monotonic_ms();
        std::vector<pollfd> fds = calls_.watched(now);
        fds.push_back({wake_.get(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), calls_.wait_ms(now)) < 0 && errno != EINTR) {
            // Out of memory for the poll itself: wait a while rather than spin.
            ::poll(nullptr, 0, int(kAcceptRestMs));
        }
        if (fds.back().revents) return;
        calls_.service(monotonic_ms());
    }
}

}  // namespace quorvel
