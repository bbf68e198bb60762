#pragma once
// Component types by name, for scene files: "TimeManager" -> its TypeInfo and a factory.
//
// ECHO_REFLECT registers its type during static start-up. Every program links our libraries whole
// (the root CMakeLists), so each type is registered without a list to keep. Registering a type
// again is harmless; a second type under a taken name is refused and remembered in Clashes(),
// which the component-types test checks for the whole game.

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
    /// The names a second, different type tried to take, in the order refused.
    const std::vector<std::string>& Clashes() const { return clashes_; }

private:
    std::unordered_map<std::string, const TypeInfo*> types_;
    std::vector<std::string> clashes_;
};

/// Same as ComponentRegistry::Global().Find(name).
const TypeInfo* FindComponentType(std::string_view name);
/// Same as ComponentRegistry::Global().Create(name).
std::unique_ptr<Component> CreateComponent(std::string_view name);

}  // namespace echo
