#pragma once
// A server-wide allowance of bytes that connections reserve before they hold memory a client
// decides on (bodies being received, long header lines, TLS records still arriving), so that what
// all clients together can make the server hold stays within a setting. Thread-safe.

#include <atomic>
#include <cstddef>

namespace ghostd {

class MemoryPool {
public:
    explicit MemoryPool(size_t capacity = 0) : capacity_(capacity) {}

    /// Sets the allowance; only before anything is reserved.
    void SetCapacity(size_t capacity) { capacity_ = capacity; }

    /// Reserves bytes; false (nothing reserved) when that would pass the allowance.
    bool Reserve(size_t bytes) {
        size_t held = used_.load();
        do {
            if (bytes > capacity_ || held > capacity_ - bytes) return false;
        } while (!used_.compare_exchange_weak(held, held + bytes));
        return true;
    }
    /// Gives back bytes reserved before.
    void Release(size_t bytes) { used_.fetch_sub(bytes); }
    /// Bytes reserved right now.
    size_t InUse() const { return used_.load(); }

private:
    size_t capacity_;
    std::atomic<size_t> used_{0};
};

}  // namespace ghostd
