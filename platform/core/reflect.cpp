/*
 * Describes component types, plain records and enums at run time, so that fields can be found by
 * name, read from JSON, copied and remapped without knowing the C++ type. Descriptions are filled
 * by AddMembers and BuildEnum, and component types are then entered in the global registry. A
 * component operation first turns the component into an untyped address through self, then passes
 * that address to the functions stored with each field.
 */
#include "platform/core/reflect.h"

#include <cassert>
#include <cctype>

#include "platform/base/log.h"
#include "platform/core/component_registry.h"

namespace echo {

const FieldInfo* StructInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const MethodInfo& m : methods) {
        if (m.name == methodName) return &m;
    }
    return nullptr;
}

Result<void> TypeInfo::ReadField(const FieldInfo& field, Component& component, const json::Value& value,
                                 ReadContext& context) const {
    // The field must belong to this type, because its read function gets only an untyped address
    // and can't check it.
    return field.read(self(component), value, context);
}

// Both components must be of the type described here; fields that weren't reflected are left as
// they are in dst.
void TypeInfo::CopyFields(Component& dst, const Component& src) const {
    void* to = self(dst);
    // The field functions take a mutable address; copying only reads through it.
    const void* from = self(const_cast<Component&>(src));
    for (const FieldInfo& f : fields) f.copy(to, from);
}

void TypeInfo::RemapRefs(Component& component, const RefRemapper& remapper) const {
    void* address = self(component);
    for (const FieldInfo& f : fields) {
        // Only fields with a remap function take part; the rest have it null, which is also what
        // HasRefs tests.
        if (f.remap) f.remap(address, remapper);
    }
}

bool TypeInfo::HasRefs() const {
    for (const FieldInfo& f : fields) {
        if (f.remap) return true;
    }
    return false;
}

bool RegisterComponentType(const TypeInfo& type) {
    ComponentRegistry::Global().Add(type);
    return true;
}

namespace detail {

// "echo::Light" becomes "Light", and a name without "::" comes back unchanged.
std::string UnqualifiedName(const char* name) {
    std::string_view text(name);
    if (auto colons = text.rfind("::"); colons != std::string_view::npos) text.remove_prefix(colons + 2);
    return std::string(text);
}

void LogMissingObjectArgument(std::string_view method) {
    LogError("method of " + std::string(method) + " called without its object argument");
}

namespace {
template <class List>
bool HasName(const List& list, const std::string& name) {
    for (const auto& item : list) {
        if (item.name == name) return true;
    }
    return false;
}
}  // namespace

void AddMembers(TypeInfo& info, std::initializer_list<ReflectMember> members) {
    for (const ReflectMember& m : members) {
        if (m.isMethod) {
            // Field and method lookups return the first match, so a second entry with the same
            // name could never be found.
            assert(!HasName(info.methods, m.method.name) && "method reflected twice");
            info.methods.push_back(m.method);
        } else {
            assert(!HasName(info.fields, m.field.name) && "field reflected twice");
            info.fields.push_back(m.field);
        }
    }
}

void AddMembers(StructInfo& info, std::initializer_list<ReflectMember> members) {
    for (const ReflectMember& m : members) {
        assert(!m.isMethod && "a plain record reflects fields only");
        // With asserts compiled out, a method in the list is skipped and the remaining fields are
        // still added.
        if (m.isMethod) continue;
        assert(!HasName(info.fields, m.field.name) && "field reflected twice");
        info.fields.push_back(m.field);
    }
}

// Pairs names with values by position: "A, E::B" with values 3 and 7 gives A = 3 and B = 7.
EnumInfo BuildEnum(const char* name, const char* spelled, const std::int64_t* values, std::size_t count) {
    EnumInfo info;
    info.name = name;
    std::string_view text(spelled);
    std::size_t k = 0;
    // The check on k keeps reads inside the values array, and the check for empty text lets a
    // trailing comma end the list without adding a nameless entry.
    while (!text.empty() && k < count) {
        std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.front()))) item.remove_prefix(1);
        while (!item.empty() && std::isspace(static_cast<unsigned char>(item.back()))) item.remove_suffix(1);
        // "E::Name" is accepted too; the scene name is the last part.
        if (auto colons = item.rfind("::"); colons != std::string_view::npos) item.remove_prefix(colons + 2);
        info.entries.emplace_back(std::string(item), values[k++]);
        // The last item has no comma after it; without this break, npos + 1 would wrap to 0,
        // remove nothing and parse the same item again.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    assert(k == count && "ECHO_ENUM lists enumerators only");
    return info;
}

}  // namespace detail
}  // namespace echo
