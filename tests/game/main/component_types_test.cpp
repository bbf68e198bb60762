// The whole game as the echorun program links it: every component type registers itself once,
// under a name no other type takes, every type a scene or template names is known, and every
// type the sources reflect is there. The last holds however the libraries are linked (whole
// archives into a program, or a shared library): a type whose object file the link dropped fails it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/component_registry.h"
#include "platform/core/type_info.h"
#include "platform/json/value.h"

namespace echo {
namespace {

namespace fs = std::filesystem;

/// Collects the "type" of every entry of every "components" list in value, at any depth.
void CollectComponentTypes(const json::Value& value, std::set<std::string>& types) {
    if (value.IsArray()) {
        for (const json::Value& item : value.Items()) CollectComponentTypes(item, types);
        return;
    }
    if (!value.IsObject()) return;
    for (const json::Member& member : value.Members()) {
        if (member.key == "components" && member.value.IsArray()) {
            for (const json::Value& component : member.value.Items())
                if (const json::Value* type = component.Find("type"); type && type->IsString())
                    types.insert(type->AsString());
        }
        CollectComponentTypes(member.value, types);
    }
}

TEST(ComponentTypes, NoTwoTypesShareAName) {
    EXPECT_EQ(ComponentRegistry::Global().Clashes(), std::vector<std::string>{});
    std::set<std::string> names;
    for (const TypeInfo* type : ComponentRegistry::Global().Types())
        EXPECT_TRUE(names.insert(type->name).second) << type->name;
}

TEST(ComponentTypes, EveryTypeTheGameScenesNameIsRegistered) {
    std::set<std::string> named;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(ECHO_SOURCE_DIR) / "assets")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = json::Parse(text.str());
        ASSERT_TRUE(parsed.ok()) << entry.path() << ": " << parsed.error().message;
        CollectComponentTypes(parsed.value(), named);
    }
    // The shared scene alone names dozens; an empty set would mean the walk found nothing.
    EXPECT_GT(named.size(), 20u);
    for (const std::string& name : named) EXPECT_NE(FindComponentType(name), nullptr) << name;
}

TEST(ComponentTypes, EveryTypeTheSourcesReflectIsRegistered) {
    // ECHO_REFLECT(Name, ...) at the start of a line of a .cpp under platform/ or game/.
    static const std::regex reflect(R"(^\s*ECHO_REFLECT\(\s*(\w+))");
    std::set<std::string> reflected;
    for (const char* top : {"platform", "game"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(ECHO_SOURCE_DIR) / top)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (std::regex_search(line, m, reflect)) reflected.insert(m[1]);
            }
        }
    }
    EXPECT_GT(reflected.size(), 80u);
    for (const std::string& name : reflected)
        EXPECT_NE(FindComponentType(name), nullptr) << name << " is reflected in the sources but not registered";
}

}  // namespace
}  // namespace echo
