#include "framework/events.h"

#include <algorithm>

#include "framework/json.h"

namespace quorvel {

void EventHub::listen(const std::string& webview, const std::string& event, int handler, uint64_t document) {
    std::string waiting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (document < first_live_document_[webview]) return;
        listeners_[event].push_back({webview, handler});
        auto held = held_.find(event);
        if (held == held_.end()) return;
        waiting = std::move(held->second);
        held_.erase(held);
    }
    platform_.deliver_event(webview, handler, event_object(event, handler, waiting));
}

void EventHub::forget(const std::string& webview, uint64_t next_document) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint64_t& first = first_live_document_[webview];
    if (next_document > first) first = next_document;
    for (auto& [name, v] : listeners_)
        v.erase(std::remove_if(v.begin(), v.end(), [&](const Listener& l) { return l.webview == webview; }), v.end());
}

std::string EventHub::event_object(const std::string& event, int handler, const std::string& payload_json) {
    return "{\"event\":" + json_quote(event) + ",\"id\":" + std::to_string(handler) + ",\"payload\":" + payload_json + "}";
}

size_t EventHub::emit(const std::string& event, const std::string& payload_json) {
    std::vector<Listener> to;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = listeners_.find(event);
        if (it == listeners_.end()) return 0;
        to = it->second;
    }
    for (const auto& l : to) platform_.deliver_event(l.webview, l.handler, event_object(event, l.handler, payload_json));
    return to.size();
}

size_t EventHub::hold(const std::string& event, const std::string& payload_json) {
    std::vector<Listener> to;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = listeners_.find(event);
        if (it == listeners_.end() || it->second.empty()) {
            held_[event] = payload_json;
            return 0;
        }
        to = it->second;
    }
    for (const auto& l : to) platform_.deliver_event(l.webview, l.handler, event_object(event, l.handler, payload_json));
    return to.size();
}

}  // namespace quorvel
