/*
 * Keeps recently used ghost files and plain texts in memory under a byte budget. Both caches pair
 * a list ordered by last use with a map from id to list position, so lookup, replacement and
 * eviction need no scan. Get moves a hit to the front; Put charges a cost, then drops entries from
 * the back until the total fits. List, map and byte total change together under one mutex.
 */
#include "server/store/file_cache.h"

namespace ghostd {

size_t FileCache::Cost(const GhostFile& file) {
    const GhostMeta& m = file.meta;
    // The metadata strings and list/map nodes count too, roughly.
    return (file.gzip ? file.gzip->size() : 0) + sizeof(Entry) + 96 + m.mapid.size() + m.mapname.size() +
           m.nick.size() + m.flag.size() + m.type.size() + m.version.size() + m.filename.size() + m.playerHash.size() +
           m.levelVersion.size() + m.runId.size() + m.reason.size();
}

std::optional<GhostFile> FileCache::Get(int64_t id) {
    std::lock_guard lock(mutex_);
    auto found = byId_.find(id);
    if (found == byId_.end()) return std::nullopt;
    // splice relinks the node without copying it, so the iterator held in byId_ stays valid.
    order_.splice(order_.begin(), order_, found->second);
    return found->second->file;
}

void FileCache::Put(const GhostFile& file) {
    size_t cost = Cost(file);
    std::lock_guard lock(mutex_);
    if (auto found = byId_.find(file.meta.id); found != byId_.end()) {
        bytes_ -= found->second->cost;
        order_.erase(found->second);
        byId_.erase(found);
    }
    // Tested after the old entry is gone, so an oversized replacement leaves the id uncached
    // instead of serving the stale file.
    if (cost > capacity_) return;
    order_.push_front(Entry{file, cost});
    byId_[file.meta.id] = order_.begin();
    bytes_ += cost;
    while (bytes_ > capacity_) {
        Entry& last = order_.back();
        bytes_ -= last.cost;
        // The map entry goes first, because its key is read from the node that pop_back destroys.
        byId_.erase(last.file.meta.id);
        order_.pop_back();
    }
}

size_t FileCache::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

size_t FileCache::Size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

std::shared_ptr<const std::string> TextCache::Get(int64_t id) {
    std::lock_guard lock(mutex_);
    auto found = byId_.find(id);
    if (found == byId_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->text;
}

void TextCache::Put(int64_t id, std::shared_ptr<const std::string> text) {
    if (!text) return;
    // The string's own block and the list/map nodes count too, roughly.
    size_t cost = text->capacity() + sizeof(std::string) + sizeof(Entry) + 96;
    std::lock_guard lock(mutex_);
    if (auto found = byId_.find(id); found != byId_.end()) {
        bytes_ -= found->second->cost;
        order_.erase(found->second);
        byId_.erase(found);
    }
    if (cost > capacity_) return;
    order_.push_front(Entry{id, std::move(text), cost});
    byId_[id] = order_.begin();
    bytes_ += cost;
    // The new entry alone fits the budget, so the loop stops before reaching it at the front.
    while (bytes_ > capacity_) {
        Entry& last = order_.back();
        bytes_ -= last.cost;
        byId_.erase(last.id);
        order_.pop_back();
    }
}

size_t TextCache::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

size_t TextCache::Size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

}  // namespace ghostd
