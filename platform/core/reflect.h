#pragma once
// Reflection macros for components and plain records. In a component's header:
//
//     class TimeManager : public Component {
//         ECHO_COMPONENT(TimeManager)
//         bool stopTimer = true;
//         Ref<Text> UITextTime;
//         void StartTimer();
//     };
//
// and in its .cpp, inside the class's namespace:
//
//     ECHO_REFLECT(TimeManager, ECHO_FIELD(stopTimer), ECHO_FIELD(UITextTime), ECHO_METHOD(StartTimer))
//
// ECHO_REFLECT also registers the type by name in the component registry during static start-up;
// every program links our libraries whole, so no list of types is needed anywhere.
//
// A plain record used as a field (a list of named sounds) is reflected in its header, in the
// record's namespace, after the struct:  ECHO_STRUCT(Sound, ECHO_FIELD(soundName), ...)
// An enum gets names in scene files with ECHO_ENUM(ConsentChoice, Unset, Accept, Deny) in its
// namespace (the values listed must be the enumerators themselves, without "= value").

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/core/field_codec.h"
#include "platform/core/type_info.h"

namespace echo {

/// Adds type to the process-wide component registry (idempotent); returns true. A different type
/// under the same name is refused, logged and listed in ComponentRegistry::Clashes().
bool RegisterComponentType(const TypeInfo& type);

/// Registers component type T by its reflected name. ECHO_REFLECT already does; calling it again
/// is harmless.
template <class T>
void RegisterComponent() {
    RegisterComponentType(T::StaticType());
}

namespace detail {

/// One entry of an ECHO_REFLECT / ECHO_STRUCT list: a field or a method.
struct ReflectMember {
    bool isMethod = false;
    FieldInfo field;
    MethodInfo method;
};

/// The class a member-function pointer type belongs to.
template <class P>
struct MemberClass;
template <class R, class C, class... A>
struct MemberClass<R (C::*)(A...)> {
    using type = C;
};
template <class R, class C, class... A>
struct MemberClass<R (C::*)(A...) const> {
    using type = C;
};
template <class R, class C, class... A>
struct MemberClass<R (C::*)(A...) noexcept> {
    using type = C;
};
template <class R, class C, class... A>
struct MemberClass<R (C::*)(A...) const noexcept> {
    using type = C;
};

/// The parameter list of a member-function pointer type.
template <class P>
struct MethodParams;
template <class R, class C, class... A>
struct MethodParams<R (C::*)(A...)> {
    using type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MethodParams<R (C::*)(A...) noexcept> {
    using type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MethodParams<R (C::*)(A...) const> {
    using type = std::tuple<A...>;
};
template <class R, class C, class... A>
struct MethodParams<R (C::*)(A...) const noexcept> {
    using type = std::tuple<A...>;
};

/// The ArgKind a parameter type is passed as.
template <class A>
constexpr ArgKind ArgKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return ArgKind::Bool;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return ArgKind::Int;
    else if constexpr (std::is_floating_point_v<D>)
        return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ArgKind::String;
    else if constexpr (std::is_same_v<D, Object*> || std::is_same_v<D, Object>)
        return ArgKind::Object;
    else
        static_assert(sizeof(A) == 0,
                      "a reflected method takes no parameter or one of bool, integer, "
                      "floating point, string, Object* or Object&");
}

/// Converts a call argument to parameter type A.
template <class A>
decltype(auto) ArgAs(const MethodArg& arg) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return arg.b;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>)
        return static_cast<D>(arg.i);
    else if constexpr (std::is_floating_point_v<D>)
        return static_cast<D>(arg.f);
    else if constexpr (std::is_same_v<D, std::string>)
        return (arg.s);
    else if constexpr (std::is_same_v<D, std::string_view>)
        return std::string_view(arg.s);
    else if constexpr (std::is_same_v<D, Object*>)
        return arg.object;
    else
        return (*arg.object);
}

/// Reports a call of a method taking an object without one; defined in reflect.cpp.
void LogMissingObjectArgument(std::string_view method);

/// Builds the FieldInfo of data member Member of Self.
template <class Self, auto Member>
ReflectMember FieldMember(const char* name) {
    using M = std::remove_cvref_t<decltype(std::declval<Self&>().*Member)>;
    ReflectMember m;
    m.field.name = name;
    m.field.typeName = FieldCodec<M>::TypeName();
    m.field.read = [](void* self, const json::Value& value, ReadContext& context) -> Result<void> {
        return FieldCodec<M>::Read(static_cast<Self*>(self)->*Member, value, context);
    };
    m.field.copy = [](void* dst, const void* src) {
        CodecCopy<M>(static_cast<Self*>(dst)->*Member, static_cast<const Self*>(src)->*Member);
    };
    if constexpr (kCodecHasRefs<M>) {
        m.field.remap = [](void* self, const RefRemapper& remapper) {
            FieldCodec<M>::Remap(static_cast<Self*>(self)->*Member, remapper);
        };
    }
    return m;
}

/// Builds the MethodInfo of member function Method of Self.
template <class Self, auto Method>
ReflectMember MethodMember(const char* name) {
    using Params = typename MethodParams<decltype(Method)>::type;
    static_assert(std::tuple_size_v<Params> <= 1, "a reflected method takes at most one parameter");
    ReflectMember m;
    m.isMethod = true;
    m.method.name = name;
    if constexpr (std::tuple_size_v<Params> == 0) {
        m.method.arg = ArgKind::None;
        m.method.invoke = [](Component& c, const MethodArg&) { (static_cast<Self&>(c).*Method)(); };
    } else {
        using A = std::tuple_element_t<0, Params>;
        m.method.arg = ArgKindOf<A>();
        m.method.invoke = [](Component& c, const MethodArg& arg) {
            if constexpr (std::is_same_v<std::remove_cvref_t<A>, Object>) {
                if (!arg.object) {
                    LogMissingObjectArgument(Self::StaticType().name);
                    return;
                }
            }
            (static_cast<Self&>(c).*Method)(ArgAs<A>(arg));
        };
    }
    return m;
}

/// Fills the fields and methods of a TypeInfo from a member list; asserts on duplicate names.
void AddMembers(TypeInfo& info, std::initializer_list<ReflectMember> members);
/// Fills a StructInfo from a member list; asserts on methods and duplicate names.
void AddMembers(StructInfo& info, std::initializer_list<ReflectMember> members);

/// The type name without namespace qualifiers ("game::TimeManager" -> "TimeManager").
std::string UnqualifiedName(const char* name);

/// Builds the TypeInfo of component type Self.
template <class Self>
TypeInfo BuildType(const char* name, std::uint32_t hooks, std::initializer_list<ReflectMember> members) {
    TypeInfo info;
    info.name = UnqualifiedName(name);
    info.hooks = hooks;
    if constexpr (!std::is_abstract_v<Self> && std::is_default_constructible_v<Self>) {
        info.create = []() -> std::unique_ptr<Component> { return MakeComponent<Self>(); };
    }
    info.self = [](Component& c) -> void* { return static_cast<Self*>(&c); };
    AddMembers(info, members);
    return info;
}

/// Builds the StructInfo of plain record Self.
template <class Self>
StructInfo BuildStruct(const char* name, std::initializer_list<ReflectMember> members) {
    StructInfo info;
    info.name = UnqualifiedName(name);
    AddMembers(info, members);
    return info;
}

/// Builds an EnumInfo from the enumerators' spelled list ("A, B, C") and their values.
EnumInfo BuildEnum(const char* name, const char* spelled, const std::int64_t* values, std::size_t count);

}  // namespace detail
}  // namespace echo

#define ECHO_DETAIL_CAT2(a, b) a##b
#define ECHO_DETAIL_CAT(a, b) ECHO_DETAIL_CAT2(a, b)

// 0 when Self inherits hook H unchanged from Component, else its HookMask bit.
#define ECHO_DETAIL_HOOK(H)                                                                            \
    (std::is_same_v<typename ::echo::detail::MemberClass<decltype(&Self::H)>::type, ::echo::Component> \
         ? 0u                                                                                          \
         : ::echo::HookMask::H)

#define ECHO_DETAIL_HOOKS()                                                                            \
    (ECHO_DETAIL_HOOK(OnCreate) | ECHO_DETAIL_HOOK(OnActivate) | ECHO_DETAIL_HOOK(OnStart) |           \
     ECHO_DETAIL_HOOK(OnPhysicsStep) | ECHO_DETAIL_HOOK(OnFrame) | ECHO_DETAIL_HOOK(OnLateFrame) |     \
     ECHO_DETAIL_HOOK(OnDeactivate) | ECHO_DETAIL_HOOK(OnDestroy) | ECHO_DETAIL_HOOK(OnTriggerEnter) | \
     ECHO_DETAIL_HOOK(OnTriggerLeave))

/// Names a reflected data member inside ECHO_REFLECT / ECHO_STRUCT.
#define ECHO_FIELD(member) ::echo::detail::FieldMember<Self, &Self::member>(#member)
/// Names a reflected member function inside ECHO_REFLECT (no parameter, or one; see ArgKind).
#define ECHO_METHOD(method) ::echo::detail::MethodMember<Self, &Self::method>(#method)

/// Defines component T's TypeInfo (in T's .cpp, inside T's namespace) and registers it by name.
#define ECHO_REFLECT(T, ...)                                                                                          \
    const ::echo::TypeInfo& T::StaticType() {                                                                         \
        using Self = T;                                                                                               \
        static const ::echo::TypeInfo info = ::echo::detail::BuildType<Self>(#T, ECHO_DETAIL_HOOKS(), {__VA_ARGS__}); \
        return info;                                                                                                  \
    }                                                                                                                 \
    const ::echo::TypeInfo& T::Type() const {                                                                         \
        return StaticType();                                                                                          \
    }                                                                                                                 \
    namespace {                                                                                                       \
    [[maybe_unused]] const bool ECHO_DETAIL_CAT(echoRegistered_,                                                      \
                                                __LINE__) = ::echo::RegisterComponentType(T::StaticType());           \
    }

/// Defines plain record S's field list (in S's header, inside S's namespace, after the struct).
#define ECHO_STRUCT(S, ...)                                                                          \
    inline const ::echo::StructInfo& EchoStructInfo(const S*) {                                      \
        using Self = S;                                                                              \
        static const ::echo::StructInfo info = ::echo::detail::BuildStruct<Self>(#S, {__VA_ARGS__}); \
        return info;                                                                                 \
    }

/// Gives enum E's enumerators names for scene files (in E's namespace, after the enum).
#define ECHO_ENUM(E, ...)                                                                                    \
    inline const ::echo::EnumInfo& EchoEnumInfo(const E*) {                                                  \
        static const ::echo::EnumInfo info = [] {                                                            \
            using enum E;                                                                                    \
            const E values[] = {__VA_ARGS__};                                                                \
            std::int64_t numbers[sizeof(values) / sizeof(values[0])];                                        \
            for (std::size_t k = 0; k < sizeof(values) / sizeof(values[0]); ++k)                             \
                numbers[k] = static_cast<std::int64_t>(values[k]);                                           \
            return ::echo::detail::BuildEnum(#E, #__VA_ARGS__, numbers, sizeof(values) / sizeof(values[0])); \
        }();                                                                                                 \
        return info;                                                                                         \
    }
