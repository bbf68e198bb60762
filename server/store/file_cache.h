#pragma once
// Byte-capped least-recently-used caches of stored ghost files, so that popular ghosts are
// served from memory: the gzip bytes with their metadata, and the plain texts for clients that do
// not take gzip. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/store/ghost_store.h"

namespace ghostd {

/// Ghost files by id, evicting the least recently used beyond a byte budget.
class FileCache {
public:
    explicit FileCache(size_t capacityBytes) : capacity_(capacityBytes) {}

    /// The cached file, marking it most recently used; nullopt on a miss.
    std::optional<GhostFile> Get(int64_t id);
    /// Caches a file (replacing one with the same id), evicting old ones over the budget; a file
    /// larger than the whole budget is not cached.
    void Put(const GhostFile& file);
    /// Bytes currently charged.
    size_t Bytes() const;
    /// Files currently cached.
    size_t Size() const;

private:
    struct Entry {
        GhostFile file;
        size_t cost;
    };
    static size_t Cost(const GhostFile& file);

    size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<int64_t, std::list<Entry>::iterator> byId_;
    size_t bytes_ = 0;
};

/// Plain ghost texts by id, evicting the least recently used beyond a byte budget.
class TextCache {
public:
    explicit TextCache(size_t capacityBytes) : capacity_(capacityBytes) {}

    /// The cached text, marking it most recently used; null on a miss.
    std::shared_ptr<const std::string> Get(int64_t id);
    /// Caches a text (replacing one with the same id), evicting old ones over the budget; a text
    /// larger than the whole budget is not cached.
    void Put(int64_t id, std::shared_ptr<const std::string> text);
    /// Bytes currently charged.
    size_t Bytes() const;
    /// Texts currently cached.
    size_t Size() const;

private:
    struct Entry {
        int64_t id;
        std::shared_ptr<const std::string> text;
        size_t cost;
    };

    size_t capacity_;
    mutable std::mutex mutex_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<int64_t, std::list<Entry>::iterator> byId_;
    size_t bytes_ = 0;
};

}  // namespace ghostd
