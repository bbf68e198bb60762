#pragma once
// Run-time type information of components and plain records: the fields a scene file can set,
// the methods that scene files, buttons and delayed calls name, and which hooks a type overrides.
// Filled by the macros in reflect.h; read by the component registry, the scene-file loader and
// template copies.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace echo {

class Component;
class Object;
class AssetResolver;
namespace json {
class Value;
}

/// One bit per component hook; TypeInfo::hooks holds the bits of the hooks a type overrides.
struct HookMask {
    static constexpr std::uint32_t OnCreate = 1u << 0;
    static constexpr std::uint32_t OnActivate = 1u << 1;
    static constexpr std::uint32_t OnStart = 1u << 2;
    static constexpr std::uint32_t OnPhysicsStep = 1u << 3;
    static constexpr std::uint32_t OnFrame = 1u << 4;
    static constexpr std::uint32_t OnLateFrame = 1u << 5;
    static constexpr std::uint32_t OnDeactivate = 1u << 6;
    static constexpr std::uint32_t OnDestroy = 1u << 7;
    static constexpr std::uint32_t OnTriggerEnter = 1u << 8;
    static constexpr std::uint32_t OnTriggerLeave = 1u << 9;
    static constexpr std::uint32_t All = (1u << 10) - 1;
};

/// What a field reader may ask of the file it reads from: objects by path, template files, assets.
/// Implemented by the scene-file loader (and by tests); references are resolved while reading,
/// because every object of the file exists before any field is read.
class ReadContext {
public:
    virtual ~ReadContext() = default;
    /// The object at path ("Canvas/TimeText"), relative to the root the text was written against
    /// (the scene, or the template's root object); an Error names what is missing.
    virtual Result<Object*> FindObject(std::string_view path) = 0;
    /// The root object of the template loaded from file (relative to the scene directory); the
    /// same file gives the same object for the whole load.
    virtual Result<Object*> Template(std::string_view file) = 0;
    /// Loaders for asset fields (clips, pictures), or null when none are available.
    virtual const AssetResolver* Assets() const = 0;
};

/// Maps objects and components of a copied hierarchy to their copies; anything outside the copied
/// hierarchy maps to itself. Used to remap references after a template copy.
class RefRemapper {
public:
    virtual ~RefRemapper() = default;
    /// The copy of original, or original itself when it lies outside the copied hierarchy.
    virtual Object* MapObject(Object* original) const = 0;
    /// The copy of original, or original itself when it lies outside the copied hierarchy.
    virtual Component* MapComponent(Component* original) const = 0;
};

/// One reflected field of a component or plain record. The functions take the address of the
/// owning record (already cast to its most derived type: use TypeInfo's helpers for components).
struct FieldInfo {
    /// The field's name as written in code and in scene files.
    std::string name;
    /// A short name of the field's type for messages ("float", "list of Sound", "reference").
    std::string typeName;
    /// Sets the field from a JSON value; the Error says what was wrong, starting with a sub-path
    /// such as "[2].soundVolume" when the fault is inside a list or record.
    Result<void> (*read)(void* self, const json::Value& value, ReadContext& context) = nullptr;
    /// Copies the field's value from src (same type) to dst.
    void (*copy)(void* dst, const void* src) = nullptr;
    /// Rewrites the references the field holds through remapper; null when it holds none.
    void (*remap)(void* self, const RefRemapper& remapper) = nullptr;
};

/// The argument a persistent call passes to a method that takes one.
enum class ArgKind { None, Bool, Int, Float, String, Object };

/// A call argument; only the member named by the method's ArgKind is read.
struct MethodArg {
    bool b = false;
    std::int64_t i = 0;
    double f = 0.0;
    std::string s;
    Object* object = nullptr;
};

/// One reflected method: called by name from scene-file event lists and delayed calls.
struct MethodInfo {
    /// The method's name as written in code.
    std::string name;
    /// The kind of its single parameter, or None for a method without parameters.
    ArgKind arg = ArgKind::None;
    /// Calls the method on component, which must be of the reflected type (or derived from it).
    void (*invoke)(Component& component, const MethodArg& arg) = nullptr;

    /// Calls a method without parameters; for one with a parameter passes the default argument.
    void Invoke(Component& component) const { invoke(component, MethodArg{}); }
};

/// The fields of a plain record (a struct used as a field, e.g. a named sound in a list).
struct StructInfo {
    /// The record's type name.
    std::string name;
    /// Its reflected fields in declaration order.
    std::vector<FieldInfo> fields;

    /// The field with this name, or null.
    const FieldInfo* FindField(std::string_view fieldName) const;
};

/// Everything the engine knows about one component type.
struct TypeInfo {
    /// The type's name as used in scene files and the registry ("TimeManager").
    std::string name;
    /// Makes a default instance; null for a type that cannot be made (abstract).
    std::unique_ptr<Component> (*create)() = nullptr;
    /// Converts a component of this type to the address its field functions expect.
    void* (*self)(Component& component) = nullptr;
    /// The reflected fields in declaration order (a base's fields first when listed so).
    std::vector<FieldInfo> fields;
    /// The reflected methods.
    std::vector<MethodInfo> methods;
    /// HookMask bits of the hooks this type (or a base between it and Component) overrides.
    std::uint32_t hooks = 0;

    /// The field with this name, or null.
    const FieldInfo* FindField(std::string_view fieldName) const;
    /// The method with this name, or null.
    const MethodInfo* FindMethod(std::string_view methodName) const;
    /// True when the type overrides the hook with this HookMask bit.
    bool Overrides(std::uint32_t hookBit) const { return (hooks & hookBit) != 0; }

    /// Sets one field of component (of this type) from a JSON value.
    Result<void> ReadField(const FieldInfo& field, Component& component, const json::Value& value,
                           ReadContext& context) const;
    /// Copies every reflected field from src to dst; both must be of this type.
    void CopyFields(Component& dst, const Component& src) const;
    /// Rewrites every reference held in reflected fields of component through remapper.
    void RemapRefs(Component& component, const RefRemapper& remapper) const;
    /// True when some field can hold references (so a copy needs remapping).
    bool HasRefs() const;
};

}  // namespace echo

/// Placed in the body of a component class: declares its reflected type. Leaves access at
/// public. Pair it with ECHO_REFLECT(T, ...) in the class's .cpp (see reflect.h).
#define ECHO_COMPONENT(T)                        \
public:                                          \
    static const ::echo::TypeInfo& StaticType(); \
    const ::echo::TypeInfo& Type() const override;
