// Page listeners of host events, per web view. Registration goes through the command channel
// (and so through the grant); emission reaches only registered listeners.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/platform.h"

namespace quorvel {

class EventHub {
public:
    explicit EventHub(Platform& platform) : platform_(platform) {}

    // `document` is the caller's (see CallOrigin): a listener of a document that has already
    // gone is not kept.
    void listen(const std::string& webview, const std::string& event, int handler, uint64_t document = 0);
    // Forgets every listener of a web view (its document went away); with `next_document`, also
    // every later registration from a document before that one.
    void forget(const std::string& webview, uint64_t next_document = 0);
    // Sends the event to every listener; the payload is JSON text. Returns the number of deliveries.
    size_t emit(const std::string& event, const std::string& payload_json);
    // Like emit; when nobody listens yet, the event waits (the latest of its name replacing an
    // earlier one) and goes to the first listener that registers, once.
    size_t hold(const std::string& event, const std::string& payload_json);

    static std::string event_object(const std::string& event, int handler, const std::string& payload_json);

private:
    struct Listener {
        std::string webview;
        int handler;
    };
    Platform& platform_;
    std::mutex mutex_;
    std::map<std::string, std::vector<Listener>> listeners_;
    std::map<std::string, uint64_t> first_live_document_;  // per web view
    std::map<std::string, std::string> held_;              // event -> payload waiting for a listener
};

}  // namespace quorvel
