#pragma once
// An owner's liveness, shared by pointer: objects hand out std::shared_ptr<LifeToken> and the
// scheduler, routine runner and references hold std::weak_ptr so nothing outlives what it points at.

#include <memory>

namespace echo {

/// Liveness of one owner (an object or component). "Alive" ends once, at destruction; "running"
/// follows activation, so routines stop when their object is deactivated while delayed calls
/// only stop when it is destroyed.
class LifeToken {
public:
    /// A new token that is alive and running.
    static std::shared_ptr<LifeToken> Create() { return std::make_shared<LifeToken>(); }

    /// True until End() is called.
    bool Alive() const { return alive_; }
    /// Marks the owner destroyed; it stays not alive and not running from now on.
    void End() {
        alive_ = false;
        running_ = false;
    }
    /// True while the owner is alive and active (not deactivated or paused).
    bool Running() const { return alive_ && running_; }
    /// Sets the active flag; has no effect on liveness (a dead token never runs again).
    void SetRunning(bool running) { running_ = running; }

private:
    bool alive_ = true;
    bool running_ = true;
};

/// True when both weak pointers were made from the same token (also after it expired), or both are empty.
inline bool SameOwner(const std::weak_ptr<LifeToken>& a, const std::weak_ptr<LifeToken>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace echo
