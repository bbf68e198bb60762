// Every include of our own headers points down the folder table (layers.txt) or into its own
// folder; no two folders anywhere in the tree include each other, directly or round a longer
// cycle; game code sees no third-party engine header; no source file passes 800 lines. The checker runs on small trees
// written here first, so a fault it should report is known to be reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

/// The folder table: each folder with the folders it stands on, in the table's order.
struct LayerTable {
    // Folders in the order of their lines, each added once its line has been read to the end.
    // OwningFolder searches this list.
    std::vector<std::string> order;
    // Holds only the folders named directly on a line. Reachable follows them further down.
    std::map<std::string, std::vector<std::string>> standsOn;
    std::vector<std::string> problems;  // lines that name a folder not listed above them
};

// Reads lines of the form "folder: dep dep", skipping empty ones and those that start with #. A
// bad line is noted in problems and reading goes on, so one pass finds all of them.
LayerTable ParseLayerTable(std::istream& in) {
    LayerTable table;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            table.problems.push_back("no colon: " + line);
            continue;
        }
        std::string folder = line.substr(0, colon);
        std::istringstream deps(line.substr(colon + 1));
        // This creates the folder's entry before its dependencies are read, so the lookup below
        // already finds the folder itself. That is why dep == folder needs its own test. The
        // reference stays valid because std::map does not move its elements.
        std::vector<std::string>& list = table.standsOn[folder];
        for (std::string dep; deps >> dep;) {
            if (!table.standsOn.count(dep) || dep == folder)
                table.problems.push_back(folder + " stands on " + dep + ", which is not listed above it");
            // The dependency is kept even when it was reported, so Reachable still follows it and
            // the mistake in the table does not cause a second wave of include faults.
            list.push_back(dep);
        }
        table.order.push_back(folder);
    }
    return table;
}

/// Every folder a folder may include: itself and, transitively, what it stands on.
std::set<std::string> Reachable(const LayerTable& table, const std::string& folder) {
    // Works through a list of folders still to visit. In the small test table, game leads to
    // platform/ui and platform/render, from there to platform/core and then platform/base.
    std::set<std::string> seen;
    std::vector<std::string> todo{folder};
    while (!todo.empty()) {
        std::string next = todo.back();
        todo.pop_back();
        // A folder already seen is skipped, which saves repeated work and also ends the loop if a
        // faulty table goes round in a circle.
        if (!seen.insert(next).second) continue;
        auto it = table.standsOn.find(next);
        if (it != table.standsOn.end()) todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return seen;
}

/// The longest table folder holding path ("game/level/x.h" -> "game"), or "" when none does.
std::string OwningFolder(const LayerTable& table, const std::string& path) {
    // Adding the slash stops game from claiming a path like gamepad/x.h. The longest match wins,
    // so a row for game/level would take its files away from the row for game.
    std::string best;
    for (const std::string& folder : table.order)
        if (path.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

/// Angle-bracket headers the game's own folders never include: they see platform/ interfaces only.
const std::vector<std::string> kEngineOnlyHeaders = {
    "SDL",
    "GL/",
    "GLES",
    "EGL/",
    "AL/",
    "btBullet",
    "bullet/",
    "BulletCollision",
    "BulletDynamics",
    "LinearMath",
    "curl/",
    "rapidjson",
    "simdjson",
    "nlohmann",
    "sqlite3",
    "libpq",
    "openssl/",
};

/// Reads every .h/.cpp under root's code folders and lists the includes that break the table.
std::vector<std::string> CheckTree(const fs::path& root, const LayerTable& table) {
    // Faults in the table itself come first, so a bad table fails the check even when every
    // include is in order.
    std::vector<std::string> faults = table.problems;
    const std::vector<std::string> codeRoots = {"platform", "game", "server", "tools"};
    for (const std::string& top : codeRoots) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string owner = OwningFolder(table, file);
            if (owner.empty()) {
                // Without an owner there is no set of allowed folders to compare with, so the file
                // gets this one fault and its includes are not read.
                faults.push_back(file + ": its folder is not in the layer table");
                continue;
            }
            const std::set<std::string> allowed = Reachable(table, owner);
            std::ifstream in(entry.path());
            std::string line;
            // Lines count from 1, to match the numbers an editor shows.
            for (int number = 1; std::getline(in, line); ++number) {
                // Only a line with #include in its first column is looked at.
                if (line.rfind("#include", 0) != 0) continue;
                const std::string where = file + ":" + std::to_string(number) + ": ";
                size_t open = line.find_first_of("\"<");
                if (open == std::string::npos) continue;
                size_t close = line.find_first_of("\">", open + 1);
                // In #include "game/a.h" the quote is at 9 and its partner at 18, so 18 - 9 - 1 =
                // 8 characters are taken. If the closing mark is missing, the length is huge and
                // substr stops at the end of the line.
                const std::string header = line.substr(open + 1, close - open - 1);
                if (line[open] == '<') {
                    // Matches game and everything below it. Other folders may include engine
                    // headers, so for them an angle-bracket include is passed over.
                    bool gameFolder = owner == "game" || owner.rfind("game/", 0) == 0;
                    for (const std::string& engine : kEngineOnlyHeaders)
                        if (gameFolder && header.rfind(engine, 0) == 0)
                            faults.push_back(where + "game code includes <" + header + ">");
                    continue;
                }
                const std::string target = OwningFolder(table, header);
                // A quoted header outside the table is a fault only when its path starts with one
                // of the code roots. A name such as server/store/x.h is reported if no row covers
                // it, while one without a known root is ignored.
                if (target.empty()) {
                    if (std::find(codeRoots.begin(), codeRoots.end(), header.substr(0, header.find('/'))) !=
                        codeRoots.end())
                        faults.push_back(where + "includes " + header + ", in no folder of the table");
                    continue;
                }
                // The owner is in its own allowed set, so includes within one row pass. Two
                // subfolders that share a row are not told apart here, which is why FolderGraph
                // exists.
                if (!allowed.count(target))
                    faults.push_back(where + owner + " includes " + header + " from " + target +
                                     ", which it does not stand on");
            }
        }
    }
    // Directory iteration has no fixed order, so faults from several files may come in any order.
    // A test that compares the whole list should cause just one.
    return faults;
}

LayerTable TableFrom(const std::string& text) {
    std::istringstream in(text);
    return ParseLayerTable(in);
}

/// A scratch tree of source files under a fresh temporary folder.
class ScratchTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so different tests do not share one even if they run
        // at the same time. Two tests using this fixture must therefore not have the same name.
        root_ = fs::temp_directory_path() /
                ("echo_layers_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left. The folder itself is made by the
        // first Write.
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    fs::path root_;
};

// platform/ui and platform/render both stand on platform/core but not on each other, which gives
// the tests a sideways include to refuse. There is no row for platform/audio or server, so files
// and headers there count as unlisted.
const char* const kSmallTable =
    "# bottom up\n"
    "platform/base:\n"
    "platform/core: platform/base\n"
    "platform/ui: platform/core\n"
    "platform/render: platform/core\n"
    "game: platform/ui platform/render\n";

TEST_F(ScratchTree, CleanTreePasses) {
    Write("platform/base/log.h", "#pragma once\n#include <string>\n");
    Write("platform/core/world.h", "#include \"platform/base/log.h\"\n");
    Write("platform/ui/button.cpp", "#include \"platform/ui/button.h\"\n#include \"platform/base/log.h\"\n");
    // Neither included header exists in the scratch tree. The checker goes by the path in the
    // include and never opens its target, and both game folders belong to the single row game.
    Write("game/level/star.cpp", "#include \"platform/ui/button.h\"\n#include \"game/menu/keys.h\"\n");
    EXPECT_EQ(CheckTree(root_, TableFrom(kSmallTable)), std::vector<std::string>{});
}

TEST_F(ScratchTree, ReportsEachWrongInclude) {
    struct Case {
        const char* file;
        const char* text;
        const char* fault;
    };
    // Each case breaks one rule: upward, sideways, from the bottom to the top, an engine header in
    // game code, a file without a row and a header without a row. The sideways case has its
    // include on the second line to prove that the line number is counted.
    const Case cases[] = {
        {"platform/core/up.cpp", "#include \"platform/ui/button.h\"\n",
         "platform/core/up.cpp:1: platform/core includes platform/ui/button.h from platform/ui, which it does not "
         "stand on"},
        {"platform/render/side.cpp", "// x\n#include \"platform/ui/draw.h\"\n",
         "platform/render/side.cpp:2: platform/render includes platform/ui/draw.h from platform/ui, which it does "
         "not stand on"},
        {"platform/base/up.h", "#include \"game/level/star.h\"\n",
         "platform/base/up.h:1: platform/base includes game/level/star.h from game, which it does not stand on"},
        {"game/level/gl.cpp", "#include <SDL2/SDL.h>\n", "game/level/gl.cpp:1: game code includes <SDL2/SDL.h>"},
        {"platform/audio/clip.cpp", "\n", "platform/audio/clip.cpp: its folder is not in the layer table"},
        {"game/level/odd.cpp", "#include \"server/store/x.h\"\n",
         "game/level/odd.cpp:1: includes server/store/x.h, in no folder of the table"},
    };
    for (const Case& c : cases) {
        // The tree is emptied between cases, otherwise the faults of earlier files would be
        // reported again and the one-element list would not match.
        fs::remove_all(root_);
        Write(c.file, c.text);
        EXPECT_EQ(CheckTree(root_, TableFrom(kSmallTable)), std::vector<std::string>{c.fault}) << c.file;
    }
}

TEST(LayerTable, NamesOnlyFoldersListedAboveIt) {
    // platform/ui does have a row, but below the line that names it, and the table must read from
    // the bottom up. The second table shows that a folder may not stand on itself either.
    LayerTable table =
        TableFrom("platform/base:\nplatform/core: platform/base platform/ui\nplatform/ui: platform/core\n");
    EXPECT_EQ(table.problems,
              std::vector<std::string>{"platform/core stands on platform/ui, which is not listed above it"});
    EXPECT_EQ(TableFrom("platform/core: platform/core\n").problems.size(), 1u);
}

TEST(IncludeDirection, TheTreeFollowsTheLayerTable) {
    const fs::path root = ECHO_SOURCE_DIR;
    std::ifstream in(root / "layers.txt");
    ASSERT_TRUE(in) << "layers.txt is missing";
    const LayerTable table = ParseLayerTable(in);
    ASSERT_FALSE(table.order.empty());
    std::vector<std::string> faults = CheckTree(root, table);
    // The faults are joined into one message, so a single run shows everything there is to mend.
    std::ostringstream all;
    for (const std::string& fault : faults) all << fault << "\n";
    EXPECT_TRUE(faults.empty()) << all.str();
}

/// The folders of the tree (real directories, not table rows) with the other folders whose
/// headers their sources include: "game/level" -> {"game/input", ...}.
std::map<std::string, std::set<std::string>> FolderGraph(const fs::path& root, const std::vector<std::string>& tops) {
    // Goes by the real folder of each file, not its row in the table, and so sees game/level and
    // game/menu including each other where CheckTree sees only game.
    std::map<std::string, std::set<std::string>> graph;
    for (const std::string& top : tops) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string folder = fs::relative(entry.path().parent_path(), root).generic_string();
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("#include \"", 0) != 0) continue;
                const size_t close = line.find('"', 10);
                // The header starts at 10, the length of #include and its opening quote. With no
                // closing quote the rest of the line is taken.
                const std::string header = line.substr(10, close == std::string::npos ? close : close - 10);
                const std::string target = fs::path(header).parent_path().generic_string();
                // Includes within one folder are dropped, as are paths that name no real folder
                // under root. A folder that includes no other gets no entry, so FolderCycles has
                // to allow for a missing key.
                if (!target.empty() && target != folder && fs::is_directory(root / target))
                    graph[folder].insert(target);
            }
        }
    }
    return graph;
}

/// Each cycle of folders in graph, as the way round it from its first folder by name
/// ("game/level -> game/menu -> game/level"); one line per group of folders that reach each other.
std::vector<std::string> FolderCycles(const std::map<std::string, std::set<std::string>>& graph) {
    // The start is not entered in cameFrom at the outset. It appears there only if some include
    // leads back to it, and that is the test for being on a cycle.
    auto reaches = [&](const std::string& from) {
        std::map<std::string, std::string> cameFrom;  // folder -> the folder it was reached from
        std::vector<std::string> todo{from};
        while (!todo.empty()) {
            const std::string next = todo.back();
            todo.pop_back();
            auto it = graph.find(next);
            if (it == graph.end()) continue;
            // emplace keeps the first way a folder was reached and queues it just that once, so
            // the search ends even when the graph has cycles.
            for (const std::string& target : it->second)
                if (cameFrom.emplace(target, next).second) todo.push_back(target);
        }
        return cameFrom;
    };
    std::vector<std::string> cycles;
    std::set<std::string> reported;
    for (const auto& [folder, targets] : graph) {
        // The map runs in name order, so each group is reported from its first folder by name, and
        // the group's other members are skipped when their turn comes.
        if (reported.count(folder)) continue;
        const std::map<std::string, std::string> cameFrom = reaches(folder);
        if (!cameFrom.count(folder)) continue;
        // The way back to folder, read backwards from it; every folder on a cycle with it is reported.
        std::vector<std::string> way{folder};
        // With game/input including game/shared, that including game/level, and that game/input
        // again, the steps back from game/input are game/level, then game/shared. Read in reverse,
        // this gives the order of the includes. Each chain ends at folder because the search
        // started there.
        for (std::string at = cameFrom.at(folder); at != folder; at = cameFrom.at(at)) way.push_back(at);
        way.push_back(folder);
        std::string text;
        for (auto it = way.rbegin(); it != way.rend(); ++it) text += (text.empty() ? "" : " -> ") + *it;
        std::set<std::string> group;
        for (const auto& [other, unused] : cameFrom)
            if (reaches(other).count(folder)) group.insert(other);
        // The way names its first folder twice, so it holds way.size() - 1 different folders. For
        // a ring of three, group is 3 and way is 4, and 4 > 4 is false, so nothing is added. A
        // fourth member off the printed way makes it 5 > 4, and the whole group is listed.
        if (group.size() + 1 > way.size()) {
            text += " (on cycles with it:";
            for (const std::string& other : group) text += " " + other;
            text += ")";
        }
        cycles.push_back(text);
        reported.insert(group.begin(), group.end());
    }
    return cycles;
}

TEST_F(ScratchTree, FolderCyclesAreReported) {
    Write("platform/core/a.h", "#include \"platform/base/b.h\"\n");
    Write("platform/base/b.h", "#include <string>\n");
    Write("game/level/x.cpp", "#include \"game/input/y.h\"\n#include \"game/level/z.h\"\n");
    Write("game/input/y.h", "#include \"game/shared/keys.h\"\n");
    Write("game/shared/keys.h", "#include \"platform/core/a.h\"\n");
    // So far the includes run one way, from game/level through game/input and game/shared down to
    // platform/core and platform/base. The include of z.h stays within its own folder and adds
    // nothing.
    EXPECT_EQ(FolderCycles(FolderGraph(root_, {"platform", "game"})), std::vector<std::string>{});

    // Round three folders, and two that include each other.
    Write("game/shared/keys.cpp", "#include \"game/level/z.h\"\n");
    // These two files close the rings. Neither header includes the other's header in a circle, so
    // the cycle exists between folders only, which is the case the graph is meant to catch.
    Write("platform/base/c.cpp", "#include \"platform/core/a.h\"\n");
    EXPECT_EQ(FolderCycles(FolderGraph(root_, {"platform", "game"})),
              (std::vector<std::string>{"game/input -> game/shared -> game/level -> game/input",
                                        "platform/base -> platform/core -> platform/base"}));
}

TEST(FolderCycles, NoFolderOfTheTreeIsOnACycle) {
    // Here tests and bench are searched as well, though CheckTree leaves them out because they are
    // not among its code roots.
    std::vector<std::string> cycles =
        FolderCycles(FolderGraph(ECHO_SOURCE_DIR, {"platform", "game", "server", "tools", "tests", "bench"}));
    std::ostringstream all;
    for (const std::string& cycle : cycles) all << cycle << "\n";
    EXPECT_TRUE(cycles.empty()) << all.str();
}

/// Sources of the given folders under root with more than maxLines lines, as "path: N lines".
std::vector<std::string> LongFiles(const fs::path& root, const std::vector<std::string>& folders, int maxLines) {
    std::vector<std::string> found;
    for (const std::string& top : folders) {
        if (!fs::exists(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(entry.path());
            int lines = 0;
            // A newline at the end of the file does not count as an extra line, and a last line
            // without one is still counted: "a\nb\n" and "a\nb" both give 2.
            for (std::string line; std::getline(in, line);) ++lines;
            // The limit itself is allowed, so with 800 a file of 800 lines passes and one of 801
            // is listed.
            if (lines > maxLines)
                found.push_back(fs::relative(entry.path(), root).generic_string() + ": " + std::to_string(lines) +
                                " lines");
        }
    }
    // Sorting makes the result independent of the order in which the folders are walked, so tests
    // can compare the whole list.
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(ScratchTree, LongFilesAreListed) {
    Write("platform/core/short.cpp", "a\nb\n");
    Write("tests/long_test.cpp", "1\n2\n3\n4\n");
    Write("tests/notes.md", "1\n2\n3\n4\n");
    // With a limit of 3 the four-line test file is listed and the two-line one is not. The notes
    // have four lines too, but their extension keeps them out.
    EXPECT_EQ(LongFiles(root_, {"platform", "tests"}, 3), std::vector<std::string>{"tests/long_test.cpp: 4 lines"});
}

// One concept per file: a file that passes 800 lines is split before it lands.
TEST(FileSize, NoSourceFileIsOver800Lines) {
    EXPECT_EQ(LongFiles(ECHO_SOURCE_DIR, {"platform", "game", "server", "tools", "tests", "bench"}, 800),
              std::vector<std::string>{});
}

}  // namespace
