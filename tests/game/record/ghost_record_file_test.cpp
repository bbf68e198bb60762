/*
 * Exercises the storage of ghost records on disk: PathFor turns a data folder and a map id into a
 * path or an error, Write and WriteText put a record or raw text there, and Read and ReadText
 * bring it back. There is one file per map id, so a later run replaces the earlier one. Failures
 * come back as results carrying a message.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/record/ghost_record_file.h"
#include "platform/json/record.h"

namespace echo::game {
namespace {

class GhostRecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "echo-ghost-XXXXXX").string();
        // mkdtemp replaces the X's inside the buffer it is given, so the name is copied to dir_
        // only after the call has succeeded.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form does not throw, so a failed removal can't fail the test.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(GhostRecordFileTest, PathIsPlainConcatenation) {
    auto path = GhostRecordFile::PathFor("/data/echorun", "Level1");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(*path, "/data/echorun/ghost_records/Level1.json");
    EXPECT_EQ(GhostRecordFile::FolderFor("/data/echorun"), "/data/echorun/ghost_records/");
}

TEST_F(GhostRecordFileTest, MapIdsThatWouldLeaveTheFolderAreRefused) {
    // The explicit length 8 keeps the zero byte and the "x" after it; without it the string would
    // end at "Level1". Two dots in a row are refused even inside a name, while the single dot and
    // space of "Level 2.b" pass.
    const std::string bad[] = {"", "../x", "..", "a/b", "a\\b", std::string("Level1\0x", 8), "a..b"};
    for (const std::string& mapid : bad) {
        auto path = GhostRecordFile::PathFor(dir_, mapid);
        EXPECT_FALSE(path.ok()) << mapid;
    }
    EXPECT_TRUE(GhostRecordFile::PathFor(dir_, "Level 2.b").ok());
}

TEST_F(GhostRecordFileTest, TwoRunsOnOneLevelLeaveOneFileWithTheLaterRecord) {
    ASSERT_TRUE(GhostRecordFile::EnsureFolder(dir_).ok());
    std::string path = *GhostRecordFile::PathFor(dir_, "Level1");
    GhostData first;
    first.mapname = first.mapid = "Level1";
    first.type = "fail";
    first.moves = {{1, 2, 3, 4, 5}};
    first.len = 1;
    GhostData second = first;
    second.type = "success";
    // Dropping the move makes the second text shorter than the first, so leftovers of the old file
    // would show in the comparison with ToJson below.
    second.moves.clear();
    second.len = 0;
    ASSERT_TRUE(GhostRecordFile::Write(path, first).ok());
    ASSERT_TRUE(GhostRecordFile::Write(path, second).ok());

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GhostRecordFile::FolderFor(dir_))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary file left behind
    auto read = GhostRecordFile::Read(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, second);
    auto text = GhostRecordFile::ReadText(path);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, json::ToJson(second));
    EXPECT_NE(text->substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(GhostRecordFileTest, WriteCreatesAMissingFolder) {
    // Two levels are missing here, "fresh" and the ghost_records folder inside it.
    std::string path = *GhostRecordFile::PathFor(dir_ + "/fresh", "Level2");
    ASSERT_TRUE(GhostRecordFile::WriteText(path, "{}").ok());
    EXPECT_EQ(*GhostRecordFile::ReadText(path), "{}");
}

TEST_F(GhostRecordFileTest, MissingOrBrokenFilesAreErrors) {
    std::string path = *GhostRecordFile::PathFor(dir_, "Level1");
    auto missing = GhostRecordFile::Read(path);
    ASSERT_FALSE(missing.ok());
    // The message has to name the path, so that a log line tells which record was absent.
    EXPECT_NE(missing.error().message.find(path), std::string::npos);
    // Well-formed JSON with text in an integer field: the parser's own message must come through
    // Read unchanged enough to be found.
    ASSERT_TRUE(GhostRecordFile::WriteText(path, R"({"len":"three"})").ok());
    auto broken = GhostRecordFile::Read(path);
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().message.find("expected an integer"), std::string::npos);
}

TEST_F(GhostRecordFileTest, AByteOrderMarkIsTolerated) {
    std::string path = *GhostRecordFile::PathFor(dir_, "Level1");
    // Write never puts this mark in front, but Read accepts a file that has one.
    ASSERT_TRUE(GhostRecordFile::WriteText(path, "\xEF\xBB\xBF{\"mapid\":\"Level1\"}").ok());
    auto read = GhostRecordFile::Read(path);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(read->mapid, "Level1");
}

}  // namespace
}  // namespace echo::game
