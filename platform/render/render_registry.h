#pragma once
// The drawable components of one world, kept by their activation hooks so the renderer never walks
// the whole scene graph.

#include <cstdint>
#include <vector>

namespace echo {

class World;
class MeshRenderer;
class TextMesh;
class SpriteRenderer;
class ParticleBurst;
class Light;
class SkySettings;
class Camera;

/// The active drawable components of one world, in activation order. Main thread only.
class RenderRegistry {
public:
    /// The registry of world (made on first use).
    static RenderRegistry& Of(const World& world);
    /// The registry of world, or nullptr when nothing drawable was ever active in it.
    static RenderRegistry* Find(const World& world);
    /// Drops world's registry (the world is going away).
    static void Forget(const World& world);

    /// Adds item (ignored when already listed) and counts a change.
    template <class T>
    void Add(std::vector<T*>& list, T* item);
    /// Removes item (ignored when not listed) and counts a change.
    template <class T>
    void Remove(std::vector<T*>& list, T* item);

    /// A number that moves whenever a component comes or goes.
    std::uint64_t Membership() const { return membership_; }
    /// A fresh serial for an activation, so a new component at a reused address reads as new.
    std::uint64_t NextSerial() { return ++serial_; }

    std::vector<MeshRenderer*> meshes;
    std::vector<TextMesh*> texts;
    std::vector<SpriteRenderer*> sprites;
    std::vector<ParticleBurst*> particles;
    std::vector<Light*> lights;
    std::vector<SkySettings*> skies;
    std::vector<Camera*> cameras;

private:
    std::uint64_t membership_ = 0;
    std::uint64_t serial_ = 0;
};

template <class T>
void RenderRegistry::Add(std::vector<T*>& list, T* item) {
    for (T* present : list)
        if (present == item) return;
    list.push_back(item);
    ++membership_;
}

template <class T>
void RenderRegistry::Remove(std::vector<T*>& list, T* item) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (list[k] == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
            ++membership_;
            return;
        }
    }
}

}  // namespace echo
