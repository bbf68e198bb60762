#pragma once
// The preferences store a world's components read and write: the one its session bound to it, so
// that a component reaches the store through its own world rather than a process-wide global
// (two worlds in one process, as tests make them, may each have their own).

namespace echo {
class PreferencesStore;
class World;
}  // namespace echo

namespace echo::game {

/// The store bound to world (WorldPreferences), or the process-wide current store when none is.
PreferencesStore& PreferencesOf(const World& world);

/// Binds a store to a world while it lives (main thread only); the session binds its store to its
/// world. A later binding of the same world wins until it goes.
class WorldPreferences {
public:
    /// Binds store to world; both must outlive this binding.
    WorldPreferences(const World& world, PreferencesStore& store);
    /// Ends the binding.
    ~WorldPreferences();
    WorldPreferences(const WorldPreferences&) = delete;
    WorldPreferences& operator=(const WorldPreferences&) = delete;

private:
    const World* world_;
    PreferencesStore* store_;
};

}  // namespace echo::game
