// The nickname files: 90 of them, each with enough distinct, tidy gamer tags, the same every build.

#include "tools/nickgen/nick_maker.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/json/record.h"

namespace echo::nickgen {
namespace {

// Checks the names MakeNicknames returns, then the JSON files in the build tree against them.
// Entry and File mirror the shape of those files, an object whose names array holds objects with
// an n field, so their field names must match the JSON keys. The second test reads each file
// through them and compares it with a fresh call for the same number.
struct Entry {
    std::string n;
};
ECHO_JSON_RECORD(Entry, n)
struct File {
    std::vector<Entry> names;
};
ECHO_JSON_RECORD(File, names)

bool Tidy(const std::string& nick) {
    if (nick.size() < 3 || nick.size() > kMaxLength) return false;
    // The cast is needed because isalnum is undefined for negative char values.
    for (char c : nick)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

TEST(NickMaker, EachFileHoldsDistinctTidyNicknamesAndFilesDiffer) {
    std::set<std::string> everyName;
    for (int k = 0; k < kFileCount; ++k) {
        const std::vector<std::string> names = MakeNicknames(k);
        const std::set<std::string> distinct(names.begin(), names.end());
        EXPECT_GE(distinct.size(), 40u) << k;
        EXPECT_EQ(distinct.size(), names.size()) << k;
        for (const std::string& nick : names) EXPECT_TRUE(Tidy(nick)) << nick;
        everyName.insert(names.begin(), names.end());
    }
    // With 90 files this asks for more than 1800 different names, so files that repeated one list
    // would fail.
    EXPECT_GT(everyName.size(), static_cast<std::size_t>(kFileCount * 20)) << "files mostly differ";
    // The file comparison below depends on this: the same number must give the same names.
    EXPECT_EQ(MakeNicknames(7), MakeNicknames(7));
}

TEST(GeneratedNicknames, TheBuildWroteNinetyFilesTheGameCanRead) {
    for (int k = 0; k < kFileCount; ++k) {
        std::ifstream in(std::string(ECHO_BINARY_DIR) + "/assets/" + std::to_string(k) + ".json", std::ios::binary);
        ASSERT_TRUE(in) << k;
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Result<File> file = json::FromJson<File>(text);
        ASSERT_TRUE(file.ok()) << k << ": " << file.error().message;
        std::vector<std::string> names;
        for (const Entry& e : file->names) names.push_back(e.n);
        // Comparing vectors checks the order of the names too.
        EXPECT_EQ(names, MakeNicknames(k)) << k;
    }
}

}  // namespace
}  // namespace echo::nickgen
