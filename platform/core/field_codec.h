#pragma once
// How each field type is read from a scene file, copied for a template copy, and remapped.
//
// A codec is a specialisation of echo::FieldCodec<T> with
//     static std::string TypeName();                                   // for messages
//     static Result<void> Read(T& field, const json::Value&, ReadContext&);
// and optionally
//     static void Copy(T& dst, const T& src);                          // default: dst = src
//     static void Remap(T& field, const RefRemapper&);                 // only if T holds references
// Other folders add field types by specialising FieldCodec in their own header (included before
// the ECHO_REFLECT that uses the type). Asset types need no codec: a std::shared_ptr<A> field is
// read from a file name through the loader registered for A in the AssetResolver.
//
// Scene-file forms: bool; integers (range-checked); numbers; texts; vec2/vec3/vec4 as [x, y(, z(, w))];
// a quaternion as [x, y, z, w] or Euler degrees [x, y, z]; a colour as [r, g, b(, a)] or "#RRGGBB(AA)";
// an enum by name or number; a reference as null, "Path/To/Object",
// {"path": "...", "component": "Type"} or {"template": "templates/star.json"}; a list as an array;
// a record as an object of its fields; an event list as an array of calls (event_list.h).

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/result.h"
#include "platform/core/asset_resolver.h"
#include "platform/core/color.h"
#include "platform/core/event_list.h"
#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/type_info.h"
#include "platform/json/value.h"

namespace echo {

/// Names of an enum's values for scene files (from ECHO_ENUM).
struct EnumInfo {
    /// The enum's type name.
    std::string name;
    /// Each enumerator's name and value, in declaration order.
    std::vector<std::pair<std::string, std::int64_t>> entries;
};

/// The codec of field type T; specialise it to add a field type.
template <class T, class = void>
struct FieldCodec {
    static_assert(sizeof(T) == 0, "no echo::FieldCodec for this field type: specialise it");
};

/// True when FieldCodec<T> has a Remap (the type can hold references).
template <class T>
inline constexpr bool kCodecHasRefs = requires(T& v, const RefRemapper& r) {
    FieldCodec<T>::Remap(v, r);
};

/// Copies src to dst through the codec's Copy, or by assignment when it has none.
template <class T>
void CodecCopy(T& dst, const T& src) {
    if constexpr (requires { FieldCodec<T>::Copy(dst, src); }) {
        FieldCodec<T>::Copy(dst, src);
    } else {
        dst = src;
    }
}

/// Prefixes a sub-path ("[2]", ".soundVolume") to a field error: "[2].soundVolume: expected a number".
Error PrefixFieldError(std::string_view prefix, const Error& error);

// --- scalar readers (field_codec.cpp) -------------------------------------------------------------
namespace codec {
Result<void> ReadBool(bool& out, const json::Value& v);
Result<void> ReadInteger(std::int64_t& out, const json::Value& v, std::int64_t lo, std::int64_t hi);
Result<void> ReadUnsigned(std::uint64_t& out, const json::Value& v, std::uint64_t hi);
Result<void> ReadNumber(double& out, const json::Value& v);
Result<void> ReadString(std::string& out, const json::Value& v);
Result<void> ReadFloats(float* out, int count, const json::Value& v);
Result<void> ReadQuat(glm::quat& out, const json::Value& v);
Result<void> ReadColor(Color& out, const json::Value& v);
Result<void> ReadEnum(std::int64_t& out, const json::Value& v, const EnumInfo* names);
/// The object a reference names (nullptr for JSON null) and the component type it asks for ("" if any).
Result<std::pair<Object*, std::string>> ReadRefTarget(const json::Value& v, ReadContext& context);
/// The first component on object that accepts() and, when typeName is not empty, has that type name.
Result<Component*> PickComponent(Object& object, std::string_view typeName, bool (*accepts)(Component*),
                                 std::string_view wanted);
Result<void> ReadStruct(void* self, const StructInfo& info, const json::Value& v, ReadContext& context);
void CopyStruct(void* dst, const void* src, const StructInfo& info);
void RemapStruct(void* self, const StructInfo& info, const RefRemapper& remapper);
bool ArrayOrError(const json::Value& v, Error& error);
}  // namespace codec

template <>
struct FieldCodec<bool> {
    static std::string TypeName() { return "bool"; }
    static Result<void> Read(bool& f, const json::Value& v, ReadContext&) { return codec::ReadBool(f, v); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string TypeName() { return "integer"; }
    static Result<void> Read(T& f, const json::Value& v, ReadContext&) {
        if constexpr (std::is_signed_v<T>) {
            std::int64_t i = 0;
            auto r = codec::ReadInteger(i, v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            if (r) f = static_cast<T>(i);
            return r;
        } else {
            std::uint64_t u = 0;
            auto r = codec::ReadUnsigned(u, v, std::numeric_limits<T>::max());
            if (r) f = static_cast<T>(u);
            return r;
        }
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string TypeName() { return "number"; }
    static Result<void> Read(T& f, const json::Value& v, ReadContext&) {
        double d = 0;
        auto r = codec::ReadNumber(d, v);
        if (!r) return r;
        if constexpr (std::is_same_v<T, float>) {
            if (d > std::numeric_limits<float>::max() || d < -std::numeric_limits<float>::max())
                return Error{"number out of range"};
        }
        f = static_cast<T>(d);
        return Ok();
    }
};

template <>
struct FieldCodec<std::string> {
    static std::string TypeName() { return "text"; }
    static Result<void> Read(std::string& f, const json::Value& v, ReadContext&) { return codec::ReadString(f, v); }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    static std::string TypeName() { return "vector of " + std::to_string(N) + " numbers"; }
    static Result<void> Read(glm::vec<N, float, glm::defaultp>& f, const json::Value& v, ReadContext&) {
        float values[N];
        auto r = codec::ReadFloats(values, N, v);
        if (!r) return r;
        for (int k = 0; k < N; ++k) f[k] = values[k];
        return Ok();
    }
};

template <>
struct FieldCodec<glm::quat> {
    static std::string TypeName() { return "rotation"; }
    static Result<void> Read(glm::quat& f, const json::Value& v, ReadContext&) { return codec::ReadQuat(f, v); }
};

template <>
struct FieldCodec<Color> {
    static std::string TypeName() { return "colour"; }
    static Result<void> Read(Color& f, const json::Value& v, ReadContext&) { return codec::ReadColor(f, v); }
};

/// True for enums given names with ECHO_ENUM.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(const E* e) {
    { EchoEnumInfo(e) } -> std::same_as<const EnumInfo&>;
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string TypeName() {
        if constexpr (NamedEnum<E>)
            return EchoEnumInfo(static_cast<const E*>(nullptr)).name;
        else
            return "enum number";
    }
    static Result<void> Read(E& f, const json::Value& v, ReadContext&) {
        const EnumInfo* names = nullptr;
        if constexpr (NamedEnum<E>) names = &EchoEnumInfo(static_cast<const E*>(nullptr));
        std::int64_t i = 0;
        auto r = codec::ReadEnum(i, v, names);
        if (r) f = static_cast<E>(i);
        return r;
    }
};

/// True for plain records reflected with ECHO_STRUCT.
template <class S>
concept ReflectedStruct = std::is_class_v<S> && requires(const S* s) {
    { EchoStructInfo(s) } -> std::same_as<const StructInfo&>;
};

template <class S>
struct FieldCodec<S, std::enable_if_t<ReflectedStruct<S>>> {
    static const StructInfo& Info() { return EchoStructInfo(static_cast<const S*>(nullptr)); }
    static std::string TypeName() { return Info().name; }
    static Result<void> Read(S& f, const json::Value& v, ReadContext& context) {
        return codec::ReadStruct(&f, Info(), v, context);
    }
    static void Copy(S& dst, const S& src) { codec::CopyStruct(&dst, &src, Info()); }
    static void Remap(S& f, const RefRemapper& remapper) { codec::RemapStruct(&f, Info(), remapper); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string TypeName() { return "list of " + FieldCodec<T>::TypeName(); }
    static Result<void> Read(std::vector<T>& f, const json::Value& v, ReadContext& context) {
        Error error;
        if (!codec::ArrayOrError(v, error)) return error;
        std::vector<T> items(v.Size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            auto r = FieldCodec<T>::Read(items[k], v[k], context);
            if (!r) return PrefixFieldError("[" + std::to_string(k) + "]", r.error());
        }
        f = std::move(items);
        return Ok();
    }
    static void Copy(std::vector<T>& dst, const std::vector<T>& src) {
        dst.clear();
        dst.resize(src.size());
        for (std::size_t k = 0; k < src.size(); ++k) CodecCopy<T>(dst[k], src[k]);
    }
    static void Remap(std::vector<T>& f, const RefRemapper& remapper) requires kCodecHasRefs<T> {
        for (T& item : f) FieldCodec<T>::Remap(item, remapper);
    }
};

template <>
struct FieldCodec<Ref<Object>> {
    static std::string TypeName() { return "object reference"; }
    static Result<void> Read(Ref<Object>& f, const json::Value& v, ReadContext& context) {
        auto target = codec::ReadRefTarget(v, context);
        if (!target) return target.error();
        if (!target->second.empty()) return Error{"an object reference names no component"};
        f = Ref<Object>(target->first);
        return Ok();
    }
    static void Remap(Ref<Object>& f, const RefRemapper& remapper) {
        if (Object* o = f.Get()) f = Ref<Object>(remapper.MapObject(o));
    }
};

template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string TypeName() { return "component reference"; }
    static Result<void> Read(Ref<T>& f, const json::Value& v, ReadContext& context) {
        auto target = codec::ReadRefTarget(v, context);
        if (!target) return target.error();
        if (!target->first) {
            f.Reset();
            return Ok();
        }
        auto picked = codec::PickComponent(
            *target->first, target->second, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }, WantedName());
        if (!picked) return picked.error();
        f = Ref<T>(dynamic_cast<T*>(picked.value()));
        return Ok();
    }
    static void Remap(Ref<T>& f, const RefRemapper& remapper) {
        if (T* c = f.Get()) f = Ref<T>(dynamic_cast<T*>(remapper.MapComponent(c)));
    }

private:
    static std::string WantedName() {
        if constexpr (requires { T::StaticType(); })
            return T::StaticType().name;
        else
            return "the referenced type";
    }
};

template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static std::string TypeName() { return "asset"; }
    static Result<void> Read(std::shared_ptr<A>& f, const json::Value& v, ReadContext& context) {
        if (v.IsNull()) {
            f.reset();
            return Ok();
        }
        std::string name;
        auto r = codec::ReadString(name, v);
        if (!r) return r;
        const AssetResolver* assets = context.Assets();
        if (!assets) return Error{"no asset loaders available"};
        auto loaded = assets->Load<A>(name);
        if (!loaded) return loaded.error();
        f = std::move(loaded.value());
        return Ok();
    }
};

template <>
struct FieldCodec<EventList> {
    static std::string TypeName() { return "event list"; }
    static Result<void> Read(EventList& f, const json::Value& v, ReadContext& context) {
        return ReadEventList(f, v, context);
    }
    static void Copy(EventList& dst, const EventList& src) { dst.CopyPersistentFrom(src); }
    static void Remap(EventList& f, const RefRemapper& remapper) { f.RemapRefs(remapper); }
};

}  // namespace echo
