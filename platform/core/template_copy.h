#pragma once
// Copies of template hierarchies: objects, transforms and components with their reflected fields,
// with references that point inside the copied hierarchy remapped to the copies.

namespace echo {

class Object;
class Scene;

/// Copies templ and its subtree into scene as the last child of parent (nullptr: a new root of
/// scene): names, tags, layers, own active flags, local transforms, enabled flags and components
/// with their reflected fields. References (and event-list targets) into the copied subtree point
/// at the copies afterwards; references to anything else stay. Components without reflection are
/// skipped with an error in the log. Activation hooks of the copies run once the whole copy exists
/// (or at the end of an enclosing creation batch).
Object* CloneHierarchy(const Object& templ, Scene& scene, Object* parent = nullptr);

}  // namespace echo
