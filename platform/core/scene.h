#pragma once
// A loaded scene: the objects it owns, its root objects in sibling order, and its name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace echo {

class Object;
class World;

/// One loaded scene; owned by the World (World::LoadScene / CreateScene).
class Scene {
public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    /// The scene's name ("Game", "Level1").
    const std::string& Name() const { return name_; }
    /// The file the scene was loaded from ("" for scenes made in code).
    const std::string& FilePath() const { return filePath_; }
    /// The world that owns the scene.
    World& GetWorld() const { return *world_; }
    /// True until the scene is unloaded.
    bool IsLoaded() const { return loaded_; }
    /// True for the world's template store (World::TemplateScene), whose objects never run hooks.
    bool IsTemplateStore() const { return inert_; }

    /// Creates an active object named name, as the last child of parent (nullptr: a new root object).
    /// A parent must belong to this scene.
    Object* CreateObject(std::string name, Object* parent = nullptr);
    /// Root objects in sibling order.
    const std::vector<Object*>& RootObjects() const { return roots_; }
    /// Every object of the scene in creation order (including inactive and destroy-pending ones).
    const std::vector<std::unique_ptr<Object>>& Objects() const { return objects_; }
    /// Number of objects in the scene.
    std::size_t ObjectCount() const { return objects_.size(); }
    /// The object at path "A/B/C" from the roots (first match by name at each level, inactive ones
    /// included), or nullptr.
    Object* FindByPath(std::string_view path) const;
    /// The first root object named name, or nullptr.
    Object* FindRoot(std::string_view name) const;

private:
    friend class World;
    friend class Object;
    Scene(World& world, std::string name);

    // Inserts an object that moves in from another scene, keeping creation order.
    void Adopt(std::unique_ptr<Object> object);
    std::unique_ptr<Object> Release(Object* object);

    World* world_;
    std::string name_;
    std::string filePath_;
    bool loaded_ = true;
    bool inert_ = false;                            // the template store: its objects are never active in the hierarchy
    std::vector<std::unique_ptr<Object>> objects_;  // creation order
    std::vector<Object*> roots_;                    // sibling order
};

}  // namespace echo
