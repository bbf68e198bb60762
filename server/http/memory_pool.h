#pragma once
// A server-wide allowance of bytes (or places) that connections reserve before they hold memory a
// client decides on (bodies being received, long header lines, TLS records still arriving,
// handshakes in progress), so that what all clients together can make the server hold stays
// within a setting. Each client address gets a fair share of it: beyond its first reservation an
// address may hold at most a share (an eighth by default) of what the other addresses leave, so
// one address alone holds at most that share of the pool (or one reservation), and several
// together still leave room for everybody else.
// Thread-safe.

#include <cstddef>
#include <mutex>

namespace ghostd {

class MemoryPool {
public:
    explicit MemoryPool(size_t capacity = 0, double share = 1) : capacity_(capacity), share_(share) {}

    /// Sets the allowance and an address's share of it (0 < share <= 1); only before anything is
    /// reserved.
    void SetCapacity(size_t capacity, double share = 1) {
        capacity_ = capacity;
        share_ = share;
    }

    /// Reserves bytes for the address whose holding in this pool is held (kept by the caller, read
    /// and written only here); false (nothing reserved) when that would pass the allowance or the
    /// address's share.
    bool Reserve(size_t& held, size_t bytes) {
        std::lock_guard lock(mutex_);
        if (bytes > capacity_ || used_ > capacity_ - bytes) return false;
        // An address that holds nothing may always take its first reservation while the pool has
        // room, so that every client can make progress however many others hold their shares.
        const size_t others = used_ - held;
        const double share = static_cast<double>(capacity_ - others) * share_;
        if (held != 0 && static_cast<double>(held + bytes) > share) return false;
        held += bytes;
        used_ += bytes;
        return true;
    }
    /// Gives back bytes reserved before for the same address.
    void Release(size_t& held, size_t bytes) {
        std::lock_guard lock(mutex_);
        held -= bytes;
        used_ -= bytes;
    }
    /// Bytes reserved right now, all addresses together.
    size_t InUse() const {
        std::lock_guard lock(mutex_);
        return used_;
    }
    /// The allowance.
    size_t Capacity() const { return capacity_; }

private:
    size_t capacity_;
    double share_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
};

/// One address's account at one pool: what a connection reserves through it counts for its
/// address. The holding it points at outlives every connection of that address.
class PoolAccount {
public:
    PoolAccount() = default;
    PoolAccount(MemoryPool* pool, size_t* held) : pool_(pool), held_(held) {}

    /// Reserves bytes; true without a pool.
    bool Reserve(size_t bytes) { return !pool_ || pool_->Reserve(*held_, bytes); }
    /// Gives back bytes reserved before.
    void Release(size_t bytes) {
        if (pool_) pool_->Release(*held_, bytes);
    }
    /// True when reservations count against a pool.
    explicit operator bool() const { return pool_ != nullptr; }

private:
    MemoryPool* pool_ = nullptr;
    size_t* held_ = nullptr;
};

}  // namespace ghostd
