#pragma once
// Component types by name, for scene files: "TimeManager" -> its TypeInfo and a factory.
//
// ECHO_REFLECT registers its type during static start-up, but a static library only contributes
// the object files that something references. A library whose components are named only from
// scene files therefore provides one registration function (e.g. `RegisterGameComponents()`)
// that calls `echo::RegisterComponent<T>()` for each of its types; the program calls it once
// before loading scenes. Registering twice is harmless.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/type_info.h"

namespace echo {

/// The process-wide table of component types by reflected name; main thread only after start-up.
class ComponentRegistry {
public:
    /// The process-wide registry.
    static ComponentRegistry& Global();

    /// Adds type; returns false (and logs an error) when a different type already has its name.
    bool Add(const TypeInfo& type);
    /// The type registered under name, or nullptr.
    const TypeInfo* Find(std::string_view name) const;
    /// A new default component of the named type, or nullptr when unknown or not creatable.
    std::unique_ptr<Component> Create(std::string_view name) const;
    /// Every registered type, sorted by name.
    std::vector<const TypeInfo*> Types() const;

private:
    std::unordered_map<std::string, const TypeInfo*> types_;
};

/// Same as ComponentRegistry::Global().Find(name).
const TypeInfo* FindComponentType(std::string_view name);
/// Same as ComponentRegistry::Global().Create(name).
std::unique_ptr<Component> CreateComponent(std::string_view name);

}  // namespace echo
