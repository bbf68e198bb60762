// The docs a newcomer reads: every link of a Markdown file points at a file of the repository, and
// every test filter they give (`LevelList/ListedLevel.*`, `ComponentTypes.*`, ...) matches at least
// one registered test, so typing it runs something. The tests are those CTest knows in this build.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// True when name matches a GoogleTest filter pattern: '*' any text, '?' one character, the whole name.
bool FilterMatches(const std::string& pattern, const std::string& name) {
    std::vector<std::vector<bool>> memo(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
    memo[pattern.size()][name.size()] = true;
    for (size_t p = pattern.size(); p-- > 0;) {
        for (size_t n = name.size() + 1; n-- > 0;) {
            if (pattern[p] == '*') {
                memo[p][n] = memo[p + 1][n] || (n < name.size() && memo[p][n + 1]);
            } else {
                memo[p][n] = n < name.size() && (pattern[p] == '?' || pattern[p] == name[n]) && memo[p + 1][n + 1];
            }
        }
    }
    return memo[0][0];
}

/// The test filters in a Markdown text: code spans shaped like "Suite.Case", "Prefix/Suite.*" with a
/// capitalised suite and a capitalised case or a wildcard ("AudioManager.i" or "x.json" are not filters).
std::vector<std::string> FiltersIn(const std::string& text) {
    static const std::regex filter(
        R"(`((?:[A-Z][A-Za-z0-9_]*/)?[A-Z][A-Za-z0-9_]*\.(?:\*|[A-Z][A-Za-z0-9_*?]*)(?:/[A-Za-z0-9_*?]+)?)`)");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), filter); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

TEST(DocFilters, MatchLikeGoogleTest) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"ListedLevel.*", "LevelList/ListedLevel.HoldsWhatPlayNeeds/Level1", false},
        {"LevelList/ListedLevel.*", "LevelList/ListedLevel.HoldsWhatPlayNeeds/Level1", true},
        {"ComponentTypes.*", "ComponentTypes.EveryNameIsKnown", true},
        {"Component?ypes.Every*", "ComponentTypes.EveryNameIsKnown", true},
        {"ComponentTypes.Every", "ComponentTypes.EveryNameIsKnown", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterMatches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    EXPECT_EQ(FiltersIn("the checker (`ListedLevel.*`, `Templates/Template.*` in `game_tests`), `AudioManager.i`, "
                        "`level_list.json`, `LevelSonu`"),
              (std::vector<std::string>{"ListedLevel.*", "Templates/Template.*"}));
}

/// The tests CTest knows in the build tree, one name each.
std::vector<std::string> RegisteredTests() {
    const std::string command = "ctest --test-dir '" ECHO_BINARY_DIR "' -N 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> names;
    if (!pipe) return names;
    static const std::regex line(R"(^\s*Test\s+#\d+: (\S+))");
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        std::cmatch m;
        if (std::regex_search(buffer, m, line)) names.push_back(m[1]);
    }
    return names;
}

/// Every Markdown file of the repository (build trees, node_modules and hidden folders left out) with its text.
std::vector<std::pair<fs::path, std::string>> MarkdownFiles() {
    std::vector<std::pair<fs::path, std::string>> files;
    for (auto it = fs::recursive_directory_iterator(ECHO_SOURCE_DIR); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && (name == "build" || name == "node_modules" || name[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (entry.path().extension() != ".md") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        files.emplace_back(entry.path(), text.str());
    }
    return files;
}

std::string Relative(const fs::path& path) {
    return fs::relative(path, ECHO_SOURCE_DIR).generic_string();
}

TEST(DocFilters, EveryFilterInTheDocsMatchesATest) {
    const std::vector<std::string> tests = RegisteredTests();
    ASSERT_GT(tests.size(), 100u) << "ctest -N listed too few tests";
    int filters = 0;
    for (const auto& [path, text] : MarkdownFiles()) {
        for (const std::string& filter : FiltersIn(text)) {
            ++filters;
            bool any = false;
            for (const std::string& test : tests) any = any || FilterMatches(filter, test);
            EXPECT_TRUE(any) << Relative(path) << ": `" << filter << "` matches no test";
        }
    }
    EXPECT_GT(filters, 0);
}

TEST(DocLinks, EveryLinkPointsIntoTheRepository) {
    // [text](target): a web address is no file; any other target must exist below the root.
    static const std::regex link(R"(\]\(([^)\s#]+)(#[^)]*)?\))");
    const fs::path root = fs::canonical(ECHO_SOURCE_DIR);
    int links = 0;
    for (const auto& [path, text] : MarkdownFiles()) {
        for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            ++links;
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            const fs::path resolved = fs::weakly_canonical(path.parent_path() / target);
            const std::string inside = fs::relative(resolved, root).generic_string();
            EXPECT_TRUE(fs::exists(resolved) && inside.rfind("..", 0) != 0)
                << Relative(path) << ": " << target << " is no file of the repository";
        }
    }
    EXPECT_GT(links, 0);
}

}  // namespace
