// The packed ghost file: every seed ghost packs and unpacks to its very text, and broken packed
// bytes are refused whole; several packed files travel in one piece and come apart as they went.

#include <gtest/gtest.h>

#include <filesystem>

#include "game/record/ghost_pack.h"
#include "platform/json/record.h"
#include "tests/game/game_test_support.h"

namespace echo::game {
namespace {

// The folder is walked at run time, so a seed ghost added later is tested without touching this
// list. Files that do not end in .json are passed over.
TEST(GhostPack, EverySeedGhostComesBackByteForByte) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ECHO_SOURCE_DIR "/assets/seed_ghosts")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string text = test::ReadFileBytes(entry.path());
        auto record = json::FromJson<GhostData>(text);
        ASSERT_TRUE(record.ok()) << entry.path();
        const std::string packed = PackGhost(*record);
        // The packed form has to stay under a third of the JSON. A 9000-byte text, for example,
        // must pack to fewer than 3000 bytes, since 9000 / 3 = 3000 and the comparison is strict.
        EXPECT_LT(packed.size(), text.size() / 3) << entry.path();
        std::optional<GhostData> back = UnpackGhost(packed);
        ASSERT_TRUE(back) << entry.path();
        // Comparing text rather than records also pins key order and number format, so each seed
        // file must be stored exactly as json::ToJson writes it.
        EXPECT_EQ(json::ToJson(*back), text) << entry.path();
        ++seen;
    }
    // Without this count an empty folder would run the loop zero times and the test would pass
    // having checked nothing.
    EXPECT_GT(seen, 0);
}

TEST(GhostPack, ExtremesAndSplitsSurvive) {
    GhostData record;
    record.nick = "Ä\"x";
    record.mapname = record.mapid = "Level1";
    record.type = "success";
    record.time = INT32_MAX;
    record.len = 2;
    record.distance = INT32_MIN;
    // The first coordinate steps from INT32_MIN to INT32_MAX, a difference of 4294967295, which
    // does not fit in 32 signed bits. Any arithmetic between neighbouring samples has to cope with
    // that.
    record.moves = {{INT32_MIN, INT32_MAX, 0, -707, 707}, {INT32_MAX, INT32_MIN, -1, 707, -707}};
    record.splits = {1200, 3400};
    std::optional<GhostData> back = UnpackGhost(PackGhost(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
}

TEST(GhostPack, BrokenBytesAreRefused) {
    GhostData record;
    record.mapname = record.mapid = "Level1";
    record.moves = {{1, 2, 3, 4, 5}};
    const std::string good = PackGhost(record);
    // The last case announces a text of 0x7f = 127 bytes and supplies two. Its literals stay apart
    // because in "\x7fab" the a and b would be read as more hex digits.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another mark", "EGP2" + good.substr(4)},
        {"cut short", good.substr(0, good.size() - 2)},
        {"bytes left over", good + "x"},
        {"a text longer than the bytes", std::string("EGP1") + "\x7f" + "ab"},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(UnpackGhost(bytes)) << name;
    // The same bytes unpacked above a limit of zero samples must fail, because the record holds
    // one move.
    EXPECT_FALSE(UnpackGhost(good, 0)) << "more samples than allowed";
}

TEST(GhostPack, SeveralFilesComeApartAsTheyWent) {
    GhostData record;
    record.mapname = record.mapid = "Level1";
    record.moves = {{1, 2, 3, 4, 5}};
    // The names are deliberately out of order and two of the contents are no packed ghost, so the
    // container has to keep the order given and carry contents without reading them.
    const std::vector<PackedGhostFile> files = {{"7.json", PackGhost(record)}, {"12.json", ""}, {"3.json", "x"}};
    const std::string bytes = PackGhostFiles(files);
    EXPECT_EQ(UnpackGhostFiles(bytes), files);
    // Packing no files still gives bytes that unpack to an empty list, whereas the empty string
    // below is refused.
    EXPECT_EQ(UnpackGhostFiles(PackGhostFiles({})), std::vector<PackedGhostFile>{});
    const std::pair<const char*, std::string> broken[] = {
        {"empty", ""},
        {"a single file's mark", "EGP1" + bytes.substr(4)},
        {"cut short", bytes.substr(0, bytes.size() - 1)},
        {"bytes left over", bytes + "x"},
        {"more files than it holds", std::string("EGF1") + "\x05"},
    };
    for (const auto& [name, text] : broken) EXPECT_FALSE(UnpackGhostFiles(text)) << name;
    EXPECT_FALSE(UnpackGhostFiles(bytes, 2)) << "more files than allowed";
}

}  // namespace
}  // namespace echo::game
