/*
 * Turns JSON text into live objects: a scene file fills its Scene, and a template file becomes one
 * hierarchy in the world's template store, which instances clone. Each file is built in two
 * passes. BuildObject first creates objects recursively, sets their plain properties and queues
 * component fields; BuildFile then reads the queued fields, so a reference may name an object that
 * comes later in the file. Both passes can reach GetTemplate, which builds another file the same
 * way, with building_ tracking the nesting to catch cycles. Building runs inside a creation batch,
 * and a failed load is undone by RollBack.
 */
#include "platform/core/scene_file.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/component_registry.h"
#include "platform/core/field_codec.h"
#include "platform/core/layers.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/template_copy.h"
#include "platform/core/world.h"
#include "platform/json/value.h"

namespace echo {

namespace {

namespace fs = std::filesystem;

// Scene files are hand-written assets; anything this large is not one.
constexpr std::uintmax_t kMaxFileBytes = 64u * 1024u * 1024u;
// Prefix of the holder objects that keep built templates in the template store.
constexpr std::string_view kHolderPrefix = "template:";

Result<std::string> ReadWholeFile(const fs::path& path) {
    std::error_code ec;
    // A directory or a path that cannot be examined also ends up here, because the error_code
    // overload returns false instead of throwing.
    if (!fs::is_regular_file(path, ec)) return Error{"file not found"};
    std::uintmax_t size = fs::file_size(path, ec);
    // The error has to be tested before the size: on failure file_size returns the largest
    // uintmax_t, which would be reported as "file too large".
    if (ec) return Error{"cannot read the file: " + ec.message()};
    if (size > kMaxFileBytes) return Error{"file too large"};
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot open the file"};
    std::ostringstream text;
    text << in.rdbuf();
    // Only the input stream is tested. Copying an empty file sets failbit on text, not badbit on
    // in, so an empty file returns "" and is left for the JSON parser to judge.
    if (in.bad()) return Error{"cannot read the file"};
    return text.str();
}

// The path of object below root ("." for root itself), or its scene path when root is null.
std::string RelativePath(const Object& object, const Object* root) {
    if (!root) return object.Path();
    if (&object == root) return ".";
    std::string path = object.Name();
    // Walks up from the object and puts each parent's name in front: for C under B under root the
    // result goes from "C" to "B/C". If root is not an ancestor, the walk stops at the topmost
    // object and its name is included.
    for (const Object* o = object.Parent(); o && o != root; o = o->Parent()) path = o->Name() + "/" + path;
    return path;
}

// Where a fault is: "object \"A/B\", component \"T\", field \"f\"".
struct Where {
    std::string object;
    std::string component;
    std::string field;

    // Leaves out the parts that are empty, so one Where serves faults at object, component and
    // field level. With object "A/B" and field "f" the text becomes: file: object "A/B", field
    // "f": message.
    Error Wrap(const std::string& file, const Error& error) const {
        std::string text = file;
        if (!object.empty()) text += ": object \"" + object + "\"";
        if (!component.empty()) text += ", component \"" + component + "\"";
        if (!field.empty()) text += ", field \"" + field + "\"";
        return Error{text + ": " + error.message};
    }
};

class Loader;

// One file being built: a scene file into its scene, or a template file into the template store.
struct FileBuild {
    // A component whose fields wait for the second pass. The fields pointer leads into
    // FileBuild::document, so that document must stay alive and unchanged until the reads are
    // done.
    struct PendingRead {
        Component* component = nullptr;
        const json::Value* fields = nullptr;
        Object* object = nullptr;
        // Paths in the fields are relative to this root (null: the scene's roots).
        Object* scopeRoot = nullptr;
    };

    std::string label;  // "scene file \"x.json\"" / "template file \"t.json\""
    Scene* scene = nullptr;
    Object* templateRoot = nullptr;  // set for template files once the root exists
    Object* holder = nullptr;        // for template files: the store object that keeps the root

    // The object's path as the file's author wrote it (a template's paths start at its root's name).
    std::string PathOf(const Object& object) const {
        // Object::Path() would begin with the holder, a name the file's author never wrote. For a
        // template root "Door" with a child "Hinge" this gives "Door/Hinge" instead.
        if (!templateRoot) return object.Path();
        if (&object == templateRoot) return templateRoot->Name();
        return templateRoot->Name() + "/" + RelativePath(object, templateRoot);
    }
    json::Value document;
    std::vector<PendingRead> reads;
};

// Answers the lookups a component field makes while it is being read. BuildFile makes a new one
// for each queued read, because the root that paths start from can differ between reads.
class FileContext : public ReadContext {
public:
    FileContext(Loader& loader, Scene& scene, Object* scopeRoot)
        : loader_(loader), scene_(scene), scopeRoot_(scopeRoot) {}
    Result<Object*> FindObject(std::string_view path) override;
    Result<Object*> Template(std::string_view file) override;
    const AssetResolver* Assets() const override;

private:
    Loader& loader_;
    Scene& scene_;
    Object* scopeRoot_;
};

// Carries the state of one top-level load through all the files it pulls in. Nested templates
// share this loader, so the cycle check sees the whole chain and RollBack knows the holders made
// at any depth.
class Loader {
public:
    Loader(World& world, const AssetResolver* assets, fs::path baseDir)
        : world_(world), assets_(assets ? assets : &AssetResolver::Default()), baseDir_(std::move(baseDir)) {}

    const AssetResolver* Assets() const { return assets_; }

    // Builds a scene's objects; on failure removes what this loader made.
    Result<void> LoadScene(Scene& scene, std::string_view text, const std::string& fileName) {
        world_.BeginCreationBatch();
        // Remembers the roots that were there before, so that a failed load into a scene already
        // in use removes only the new ones.
        rootsBefore_.insert(scene.RootObjects().begin(), scene.RootObjects().end());
        FileBuild build;
        build.label = "scene file \"" + fileName + "\"";
        build.scene = &scene;
        auto result = BuildFile(build, text, /*isTemplate=*/false);
        if (!result) {
            // The rollback comes before the batch ends, so the objects of a failed load are gone
            // by the time the batch closes. Each path out of here must end the batch it began.
            RollBack(&scene);
            world_.EndCreationBatch();
            return result.error();
        }
        world_.EndCreationBatch();
        return Ok();
    }

    // The template root for file, building it into the template store on first use.
    Result<Object*> GetTemplate(std::string_view file, bool forInstance) {
        auto resolved = Resolve(file);
        if (!resolved) return Error{"template file \"" + std::string(file) + "\": " + resolved.error().message};
        // The key is the resolved path, not the name as written, so "t.json" and "./t.json" share
        // one template and are seen as the same file by the cycle check.
        const std::string key = resolved.value();
        // This check has to come before the store lookup. A template still being built may already
        // have its root under its holder, and the lookup would hand out that half-built root for
        // cloning.
        for (const InProgress& p : building_) {
            if (p.key != key) continue;
            // A field may name a template whose objects already exist (it copies itself at run time);
            // an instance inside its own file would never end.
            if (!forInstance && p.root) return p.root;
            std::string chain;
            // Lists all files in progress, outermost first. If a.json holds an instance of b.json,
            // which holds one of a.json, the message reads "a.json -> b.json -> a.json".
            for (const InProgress& q : building_) chain += q.name + " -> ";
            return Error{"template cycle: " + chain + std::string(file)};
        }
        Scene& store = world_.TemplateScene();
        const std::string holderName = std::string(kHolderPrefix) + key;
        if (Object* holder = store.FindRoot(holderName)) {
            // A template already in the store is returned without touching the disk, so later
            // changes to its file have no effect while its holder exists.
            if (holder->ChildCount() == 1) return holder->Child(0);
        }
        auto text = ReadWholeFile(key);
        if (!text) return Error{"template file \"" + std::string(file) + "\": " + text.error().message};

        // Batches nest: a template needed by a scene opens its own batch inside the scene's.
        world_.BeginCreationBatch();
        Object* holder = store.CreateObject(holderName);
        // Recorded before the build starts, so that RollBack also finds the holder of a template
        // that fails halfway. Nothing is removed here; that is left to the outermost call.
        createdHolders_.push_back(holder);
        FileBuild build;
        build.label = "template file \"" + std::string(file) + "\"";
        build.scene = &store;
        build.holder = holder;
        building_.push_back(InProgress{key, std::string(file), nullptr, &build});
        auto built = BuildFile(build, text.value(), /*isTemplate=*/true);
        building_.pop_back();
        world_.EndCreationBatch();
        // Faults from BuildFile already begin with the label of the template file, so they are
        // passed on without another prefix.
        if (!built) return built.error();
        return build.templateRoot;
    }

    // Notes the root of the template being built, so that its own fields can name it.
    void NoteTemplateRoot(FileBuild& build, Object* root) {
        build.templateRoot = root;
        for (InProgress& p : building_) {
            if (p.build == &build) p.root = root;
        }
    }

    // Removes every object this loader made: the scene's new roots and new template holders.
    // scene null: only the template holders.
    void RollBack(Scene* scene) {
        // The new roots are collected first, so that RootObjects() is not being walked while
        // objects are destroyed.
        std::vector<Object*> roots;
        if (scene) {
            for (Object* root : scene->RootObjects()) {
                if (!rootsBefore_.count(root)) roots.push_back(root);
            }
        }
        for (Object* root : roots) world_.DestroyImmediate(root);
        for (Object* holder : createdHolders_) world_.DestroyImmediate(holder);
        // Emptied so that a second rollback cannot reach holders that are already destroyed.
        createdHolders_.clear();
    }

private:
    struct InProgress {
        std::string key;   // resolved file path
        std::string name;  // as written
        Object* root;      // set once the template's objects exist
        FileBuild* build;
    };

    Result<std::string> Resolve(std::string_view file) {
        if (file.empty()) return Error{"empty template file name"};
        std::vector<fs::path> candidates;
        fs::path name{std::string(file)};
        if (name.is_absolute()) {
            candidates.push_back(name);
        } else {
            // Relative names start at baseDir_, the folder of the scene file, even when another
            // template names them. For a scene in "levels", a template "t/door.json" that names
            // "hinge.json" leads to "levels/hinge.json", not "levels/t/hinge.json". The world's
            // scene directories follow in their order, and the first regular file wins.
            candidates.push_back(baseDir_ / name);
            for (const std::string& dir : world_.SceneDirectories()) candidates.push_back(fs::path(dir) / name);
        }
        for (const fs::path& candidate : candidates) {
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) {
                fs::path canonical = fs::weakly_canonical(candidate, ec);
                return (ec ? candidate : canonical).string();
            }
        }
        return Error{"file not found"};
    }

    Result<void> BuildFile(FileBuild& build, std::string_view text, bool isTemplate);
    Result<Object*> BuildObject(FileBuild& build, const json::Value& entry, Object* parent, Object* scopeRoot,
                                const std::string& where);
    Result<void> ApplyCommon(FileBuild& build, Object& object, const json::Value& entry, Object* scopeRoot,
                             bool instance);
    Result<void> AddComponents(FileBuild& build, Object& object, const json::Value& list, Object* scopeRoot,
                               bool instance);

    Error Fail(const FileBuild& build, const Where& where, const Error& error) const {
        return where.Wrap(build.label, error);
    }

    World& world_;
    const AssetResolver* assets_;
    fs::path baseDir_;
    // Works as a stack, outermost template first. Scene files are not entered, since no template
    // can name one as being in progress.
    std::vector<InProgress> building_;
    // Also holds templates that were built without fault: if the scene that asked for them fails
    // later, they are removed with it.
    std::vector<Object*> createdHolders_;
    std::set<Object*> rootsBefore_;  // the scene's roots before this load
};

Result<Object*> FileContext::FindObject(std::string_view path) {
    Object* found = nullptr;
    if (scopeRoot_) {
        // Inside a template "." and the empty path both mean its root. Without a scope root they
        // have no such meaning, and an empty path fails because Scene::FindByPath returns null for
        // it.
        found = (path == "." || path.empty()) ? scopeRoot_ : scopeRoot_->FindByPath(path);
    } else {
        found = scene_.FindByPath(path);
    }
    if (!found) return Error{"no object at path \"" + std::string(path) + "\""};
    return found;
}

Result<Object*> FileContext::Template(std::string_view file) {
    // Passing false lets a field name a template that is still being built, even the one the field
    // itself belongs to.
    return loader_.GetTemplate(file, false);
}

const AssetResolver* FileContext::Assets() const {
    return loader_.Assets();
}

// Makes a misspelled key fail the load instead of being ignored. The entry must be a JSON object,
// which callers test first; the first unknown key is the one reported.
Result<void> CheckKeys(const json::Value& entry, std::initializer_list<std::string_view> allowed, const char* what) {
    for (const json::Member& m : entry.Members()) {
        bool known = false;
        for (std::string_view key : allowed) known = known || key == m.key;
        if (!known) return Error{"unknown key \"" + m.key + "\" in " + what};
    }
    return Ok();
}

Result<void> Loader::BuildFile(FileBuild& build, std::string_view text, bool isTemplate) {
    auto parsed = json::Parse(text);
    if (!parsed) return Error{build.label + ": " + parsed.error().message};
    // Moved into the build before anything points into it, because the queued reads keep pointers
    // to values of this document.
    build.document = std::move(parsed.value());
    const json::Value& doc = build.document;
    if (!doc.IsObject()) return Error{build.label + ": expected an object with \"objects\""};
    // "generated" names the generator of a written file (a note for people; the loader reads no more).
    if (auto keys = CheckKeys(doc, {"generated", "objects"}, "the file"); !keys)
        return Error{build.label + ": " + keys.error().message};
    if (const json::Value* note = doc.Find("generated"); note && !note->IsString())
        return Error{build.label + ": \"generated\" is a text naming the file's generator"};
    const json::Value* objects = doc.Find("objects");
    if (!objects || !objects->IsArray()) return Error{build.label + ": expected \"objects\": a list of objects"};
    if (isTemplate && objects->Size() != 1) {
        return Error{build.label + ": a template file holds exactly one root object"};
    }

    // First every object and component, so that references can name anything in the file.
    for (std::size_t k = 0; k < objects->Size(); ++k) {
        // For a scene the holder is null, so the entries become roots; a template's entry becomes
        // the child of its holder. "#0", "#1" and so on stand for the entry in messages as long as
        // it has no usable name.
        auto object = BuildObject(build, (*objects)[k], build.holder, nullptr, "#" + std::to_string(k));
        if (!object) return object.error();
    }
    // Then the fields, in file order.
    for (const FileBuild::PendingRead& read : build.reads) {
        const TypeInfo& type = read.component->Type();
        Where where{build.PathOf(*read.object), type.name, ""};
        if (!read.fields->IsObject()) return Fail(build, where, Error{"\"fields\" must be an object"});
        FileContext context(*this, *build.scene, read.scopeRoot);
        for (const json::Member& m : read.fields->Members()) {
            where.field = m.key;
            const FieldInfo* field = type.FindField(m.key);
            if (!field) return Fail(build, where, Error{"unknown field of " + type.name});
            auto r = type.ReadField(*field, *read.component, m.value, context);
            if (!r) {
                // A fault inside a template named by this field already says where it is.
                if (r.error().message.rfind("template file \"", 0) == 0 ||
                    r.error().message.rfind("template cycle", 0) == 0) {
                    return Fail(build, where, r.error());
                }
                const std::string& msg = r.error().message;
                if (!msg.empty() && (msg.front() == '[' || msg.front() == '.')) {
                    // A message that starts with a subpath is split so the subpath joins the field
                    // name. For field "points" and "[2].x: expected a number" the colon is at 5,
                    // giving field "points[2].x" and message "expected a number". Without a colon
                    // the whole message is used for both.
                    std::size_t colon = msg.find(": ");
                    where.field += msg.substr(0, colon);
                    return Fail(build, where, Error{colon == std::string::npos ? msg : msg.substr(colon + 2)});
                }
                return Fail(build, where, r.error());
            }
        }
    }
    return Ok();
}

// Creates one entry with its subtree: a new object or a copy of a template, then its name, its
// common properties, its children and last its overrides. Component fields are only queued. The
// parent is null for a scene root and the holder for a template root.
Result<Object*> Loader::BuildObject(FileBuild& build, const json::Value& entry, Object* parent, Object* scopeRoot,
                                    const std::string& where) {
    // Gives the path of an object that does not exist yet, for messages. Under a parent "A/B" the
    // unnamed third child is "A/B/#2"; the holder is left out because it is not in the file.
    auto here = [&](const std::string& name) {
        return parent && parent != build.holder ? build.PathOf(*parent) + "/" + name : name;
    };
    if (!entry.IsObject()) return Fail(build, Where{here(where), "", ""}, Error{"expected an object entry"});
    const json::Value* templ = entry.Find("template");
    const json::Value* name = entry.Find("name");
    if (name && !name->IsString()) return Fail(build, Where{here(where), "", ""}, Error{"\"name\" must be a text"});

    Object* object = nullptr;
    if (templ) {
        if (auto keys = CheckKeys(
                entry,
                {"template", "name", "tag", "layer", "active", "transform", "components", "children", "overrides"},
                "a template instance");
            !keys) {
            return Fail(build, Where{here(name ? name->AsString() : where), "", ""}, keys.error());
        }
        if (!templ->IsString()) {
            return Fail(build, Where{here(name ? name->AsString() : where), "", ""},
                        Error{"\"template\" must be a file name"});
        }
        auto root = GetTemplate(templ->AsString(), true);
        if (!root) return Fail(build, Where{here(name ? name->AsString() : where), "", ""}, root.error());
        // GetTemplate has finished both passes by now, so the copy is taken from a template whose
        // own fields are already read.
        object = CloneHierarchy(*root.value(), *build.scene, parent);
    } else {
        if (auto keys = CheckKeys(entry, {"name", "tag", "layer", "active", "transform", "components", "children"},
                                  "an object");
            !keys) {
            return Fail(build, Where{here(name ? name->AsString() : where), "", ""}, keys.error());
        }
        if (!name) return Fail(build, Where{here(where), "", ""}, Error{"an object needs a \"name\""});
        object = build.scene->CreateObject(name->AsString(), parent);
    }
    // An instance without a "name" keeps the name its copy came with.
    if (name) object->SetName(name->AsString());
    // The root of a template file is the scope of its own paths.
    if (build.holder && parent == build.holder) {
        // Must come before ApplyCommon, which already needs the root for the paths in its
        // messages. From here on scopeRoot is handed down to the children, so that their queued
        // fields resolve inside this template.
        NoteTemplateRoot(build, object);
        scopeRoot = object;
    }
    auto applied = ApplyCommon(build, *object, entry, scopeRoot, templ != nullptr);
    if (!applied) return applied.error();

    if (const json::Value* children = entry.Find("children")) {
        if (!children->IsArray()) {
            return Fail(build, Where{build.PathOf(*object), "", ""}, Error{"\"children\" must be a list"});
        }
        // In an instance these children are added to those the copy already has.
        for (std::size_t k = 0; k < children->Size(); ++k) {
            auto child = BuildObject(build, (*children)[k], object, scopeRoot, "#" + std::to_string(k));
            if (!child) return child.error();
        }
    }
    // Overrides run after the children, so their paths can reach copied and newly added objects
    // alike.
    if (templ) {
        if (const json::Value* overrides = entry.Find("overrides")) {
            Where at{build.PathOf(*object), "", ""};
            if (!overrides->IsArray()) return Fail(build, at, Error{"\"overrides\" must be a list"});
            for (const json::Value& o : overrides->Items()) {
                if (!o.IsObject()) return Fail(build, at, Error{"an override must be an object"});
                if (auto keys = CheckKeys(o, {"path", "name", "tag", "layer", "active", "transform", "components"},
                                          "an override");
                    !keys) {
                    return Fail(build, at, keys.error());
                }
                const json::Value* path = o.Find("path");
                if (!path || !path->IsString()) return Fail(build, at, Error{"an override needs a \"path\""});
                Object* target = path->AsString() == "." ? object : object->FindByPath(path->AsString());
                if (!target) {
                    return Fail(build, at,
                                Error{"override: no object at path \"" + path->AsString() + "\" in the copy"});
                }
                if (const json::Value* n = o.Find("name")) {
                    if (!n->IsString()) return Fail(build, at, Error{"override: \"name\" must be a text"});
                    // Takes effect at once: after an override renames "Door" to "Gate", later
                    // overrides must use "Gate". Field references do too, since they are resolved
                    // only after the whole file is built.
                    target->SetName(n->AsString());
                }
                // Fields set here are queued behind those in the instance's own "components", so
                // when both set the same field the override is read last.
                auto done = ApplyCommon(build, *target, o, scopeRoot, true);
                if (!done) return done.error();
            }
        }
    }
    return object;
}

// Shared by plain objects, instances and overrides. Only keys that are present change anything, so
// a copy keeps the template's values for the rest. The name is not handled here; the callers set
// it.
Result<void> Loader::ApplyCommon(FileBuild& build, Object& object, const json::Value& entry, Object* scopeRoot,
                                 bool instance) {
    Where where{build.PathOf(object), "", ""};
    if (const json::Value* tag = entry.Find("tag")) {
        if (!tag->IsString()) return Fail(build, where, Error{"\"tag\" must be a text"});
        object.SetTag(tag->AsString());
    }
    if (const json::Value* layer = entry.Find("layer")) {
        int index = -1;
        if (layer->IsString()) {
            index = LayerIndex(layer->AsString());
            if (index < 0) return Fail(build, where, Error{"unknown layer \"" + layer->AsString() + "\""});
        } else if (layer->IsInteger() && layer->AsInt64() >= 0 && layer->AsInt64() < kLayerCount) {
            index = static_cast<int>(layer->AsInt64());
        } else {
            return Fail(build, where, Error{"\"layer\" must be a layer name or a slot 0..31"});
        }
        object.SetLayer(index);
    }
    if (const json::Value* transform = entry.Find("transform")) {
        if (!transform->IsObject()) return Fail(build, where, Error{"\"transform\" must be an object"});
        if (auto keys = CheckKeys(*transform, {"position", "rotation", "scale"}, "a transform"); !keys) {
            return Fail(build, where, keys.error());
        }
        Transform& t = object.GetTransform();
        if (const json::Value* p = transform->Find("position")) {
            // Read into a local first, so a malformed list leaves the position as it was; rotation
            // and scale work the same way.
            float v[3];
            auto r = codec::ReadFloats(v, 3, *p);
            if (!r) return Fail(build, where, PrefixFieldError("transform.position", r.error()));
            t.SetLocalPosition(glm::vec3(v[0], v[1], v[2]));
        }
        if (const json::Value* q = transform->Find("rotation")) {
            glm::quat rotation;
            auto r = codec::ReadQuat(rotation, *q);
            if (!r) return Fail(build, where, PrefixFieldError("transform.rotation", r.error()));
            t.SetLocalRotation(rotation);
        }
        if (const json::Value* s = transform->Find("scale")) {
            float v[3];
            auto r = codec::ReadFloats(v, 3, *s);
            if (!r) return Fail(build, where, PrefixFieldError("transform.scale", r.error()));
            t.SetLocalScale(glm::vec3(v[0], v[1], v[2]));
        }
    }
    if (const json::Value* components = entry.Find("components")) {
        auto r = AddComponents(build, object, *components, scopeRoot, instance);
        if (!r) return r;
    }
    // The own flag last: the batch holds hooks anyway, but children see the final state.
    if (const json::Value* active = entry.Find("active")) {
        if (!active->IsBool()) return Fail(build, where, Error{"\"active\" must be true or false"});
        object.SetActive(active->AsBool());
    }
    return Ok();
}

// Adds the listed components, or in a copy finds the ones already there, and queues their fields
// for the second pass. On a plain object each entry makes a new component. In a copy, two entries
// of one type without "index" both mean the first component of that type.
Result<void> Loader::AddComponents(FileBuild& build, Object& object, const json::Value& list, Object* scopeRoot,
                                   bool instance) {
    Where where{build.PathOf(object), "", ""};
    if (!list.IsArray()) return Fail(build, where, Error{"\"components\" must be a list"});
    for (std::size_t k = 0; k < list.Size(); ++k) {
        const json::Value& entry = list[k];
        where.component = "#" + std::to_string(k);
        if (!entry.IsObject()) return Fail(build, where, Error{"expected {\"type\": ..., \"fields\": {...}}"});
        const json::Value* type = entry.Find("type");
        if (!type || !type->IsString()) return Fail(build, where, Error{"a component needs a \"type\""});
        where.component = type->AsString();
        if (auto keys = CheckKeys(entry, {"type", "enabled", "fields", "index"}, "a component"); !keys) {
            return Fail(build, where, keys.error());
        }
        const TypeInfo* info = FindComponentType(type->AsString());
        if (!info) return Fail(build, where, Error{"unknown component type"});
        const json::Value* index = entry.Find("index");
        if (index && (!instance || !index->IsInteger() || index->AsInt64() < 0)) {
            return Fail(build, where, Error{"\"index\" picks the n-th component of a type in a template copy"});
        }

        Component* component = nullptr;
        if (instance) {
            // In a copy, an entry sets the fields of the n-th component of its type, or adds one.
            std::int64_t wanted = index ? index->AsInt64() : 0;
            for (const auto& c : object.Components()) {
                if (c->IsDestroyed() || &c->Type() != info) continue;
                // Counts down over live components of this type only. With components A, B, A and
                // index 1 for type A, the first A lowers the count to 0, B is skipped and the
                // second A is taken.
                if (wanted-- == 0) {
                    component = c.get();
                    break;
                }
            }
            // An explicit "index" must match something, even 0; only an entry without one may fall
            // through and add a component.
            if (!component && index) return Fail(build, where, Error{"the copy has no such component"});
        }
        if (!component) {
            // Tested only when a component has to be made, so a type without a create function can
            // still be changed where a copy already has it.
            if (!info->create) return Fail(build, where, Error{"component type cannot be created"});
            component = object.AddComponent(info->create());
        }
        if (const json::Value* enabled = entry.Find("enabled")) {
            if (!enabled->IsBool()) return Fail(build, where, Error{"\"enabled\" must be true or false"});
            component->SetEnabled(enabled->AsBool());
        }
        if (const json::Value* fields = entry.Find("fields")) {
            // Only queued, because the fields may refer to objects that have not been built yet.
            build.reads.push_back(FileBuild::PendingRead{component, fields, &object, scopeRoot});
        }
    }
    return Ok();
}

}  // namespace

Result<void> LoadSceneText(World& world, Scene& scene, std::string_view text, const std::string& fileName,
                           const AssetResolver* assets) {
    // The file name serves for messages and for the folder where templates are looked up first. A
    // bare name has an empty parent path, which makes that lookup relative to the working
    // directory.
    Loader loader(world, assets, fs::path(fileName).parent_path());
    return loader.LoadScene(scene, text, fileName);
}

Result<void> LoadSceneFile(World& world, Scene& scene, const std::string& path, const AssetResolver* assets) {
    auto text = ReadWholeFile(path);
    if (!text) return Error{"scene file \"" + path + "\": " + text.error().message};
    return LoadSceneText(world, scene, text.value(), path, assets);
}

Result<Object*> LoadTemplateFile(World& world, const std::string& path, const AssetResolver* assets) {
    // There is no scene file to start from, so a relative path is tried against the working
    // directory and then the world's scene directories.
    Loader loader(world, assets, fs::path());
    auto root = loader.GetTemplate(path, true);
    if (!root) {
        // No scene is involved, so only the holders this loader made are removed, including those
        // of nested templates that were built before the fault.
        loader.RollBack(nullptr);
        LogError("template load failed: " + root.error().message);
    }
    return root;
}

}  // namespace echo
