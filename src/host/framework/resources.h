// Host-side objects that the page refers to by number (open files). Each belongs to the
// document that made it: a page holds a bounded number, and its objects go when it does.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quorvel {

class ResourceTable {
public:
    static constexpr size_t kMaxPerDocument = 64;

    struct Resource {
        virtual ~Resource() = default;
    };
    // The new id, or 0 with `error` set when the document holds too many or has gone.
    int add(std::shared_ptr<Resource> r, uint64_t document, std::string* error = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (document < first_live_document_) {
            if (error) *error = "the page that asked has gone";
            return 0;
        }
        size_t held = 0;
        for (const auto& [id, item] : items_) held += item.document == document;
        if (held >= kMaxPerDocument) {
            if (error) *error = "too many open files: a page may hold " + std::to_string(kMaxPerDocument);
            return 0;
        }
        int id = next_++;
        items_[id] = Item{std::move(r), document};
        return id;
    }
    std::shared_ptr<Resource> get(int id, uint64_t document) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = items_.find(id);
        return it == items_.end() || it->second.document != document ? nullptr : it->second.resource;
    }
    bool close(int id, uint64_t document) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = items_.find(id);
        if (it == items_.end() || it->second.document != document) return false;
        items_.erase(it);
        return true;
    }
    // Releases everything of the documents before `document` (they navigated or reloaded).
    void forget_before(uint64_t document) {
        std::map<int, Item> gone;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (document > first_live_document_) first_live_document_ = document;
            for (auto it = items_.begin(); it != items_.end();) {
                if (it->second.document < document) {
                    gone.insert(*it);
                    it = items_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // The objects close here, outside the lock.
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }

private:
    struct Item {
        std::shared_ptr<Resource> resource;
        uint64_t document = 0;
    };
    mutable std::mutex mutex_;
    int next_ = 1;
    uint64_t first_live_document_ = 0;
    std::map<int, Item> items_;
};

}  // namespace quorvel
