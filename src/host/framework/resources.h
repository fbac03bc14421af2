// Host-side objects that the page refers to by number (open files).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace quorvel {

class ResourceTable {
public:
    struct Resource {
        virtual ~Resource() = default;
    };
    int add(std::shared_ptr<Resource> r) {
        std::lock_guard<std::mutex> lock(mutex_);
        int id = next_++;
        items_[id] = std::move(r);
        return id;
    }
    std::shared_ptr<Resource> get(int id) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = items_.find(id);
        return it == items_.end() ? nullptr : it->second;
    }
    bool close(int id) {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.erase(id) > 0;
    }

private:
    mutable std::mutex mutex_;
    int next_ = 1;
    std::map<int, std::shared_ptr<Resource>> items_;
};

}  // namespace quorvel
