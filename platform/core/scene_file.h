#pragma once
// Scene files and template files: JSON text that builds objects into a Scene.
//
//   {"objects": [
//     {"name": "Canvas", "tag": "", "layer": "Default", "active": true,
//      "transform": {"position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1]},
//      "components": [{"type": "TimeManager", "enabled": true,
//                      "fields": {"stopTimer": true, "UITextTime": "Canvas/TimeText"}}],
//      "children": [{"name": "TimeText", "components": [{"type": "Text"}]}]},
//     {"template": "templates/star.json", "name": "Star1", "transform": {"position": [3, 1, 0]},
//      "components": [{"type": "Collectible", "fields": {"points": 2}}],
//      "overrides": [{"path": "Model", "active": false}]}
//   ]}
//
// Every key but "name" (and "template") may be left out: tag "", layer "Default", active true,
// identity transform. A rotation is Euler degrees [x, y, z] or a quaternion [x, y, z, w]; a layer
// is a layer name or slot number. Field values are read by the field codecs (field_codec.h).
// References are object paths from the scene's roots ("Canvas/TimeText"); every object exists
// before any field is read, so a reference may name an object further down the file.
//
// A template file has the same form with exactly one root object; paths inside it are relative to
// that root ("." names the root itself, "Model/Head" a descendant). A template is built once per
// world into World::TemplateScene() and copied for each use; an instance entry may override the
// copy's name, tag, layer, active flag and transform keys, set fields of its components (matched by
// type; "index" picks the n-th of a type) or add components, add children, and change descendants
// through "overrides" (each with a "path" from the copy's root). A field {"template": file} refers
// to the template's root object itself (for components that make copies at run time). Template file
// names are looked up relative to the loaded file's folder, then in the world's scene folders.
//
// A bad file fails with an Error naming the file, the object path, the component and the field;
// nothing it created stays in the scene or the template store.

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace echo {

class AssetResolver;
class Object;
class Scene;
class World;

/// Builds the objects of the scene file at path into scene (normally a new, empty scene of world).
/// Holds activation hooks until every object exists and all fields are set. On failure nothing it
/// created remains and the Error says where the fault is (the caller logs it; World::LoadScene does).
/// assets null uses AssetResolver::Default().
Result<void> LoadSceneFile(World& world, Scene& scene, const std::string& path, const AssetResolver* assets = nullptr);
/// Same as LoadSceneFile for text already in memory; fileName names it in messages and its folder
/// is where template files are looked up first.
Result<void> LoadSceneText(World& world, Scene& scene, std::string_view text, const std::string& fileName,
                           const AssetResolver* assets = nullptr);
/// The root object of the template file at path (looked up as for scene files, relative to the current
/// folder and then the world's scene folders), built into world.TemplateScene() on first use. A
/// failure is logged and returned.
Result<Object*> LoadTemplateFile(World& world, const std::string& path, const AssetResolver* assets = nullptr);

}  // namespace echo
