// Emptying the persistent data folder: everything inside goes, the folder stays, and links are
// removed without ever touching what they point to.

#include "platform/storage/folder_wipe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/storage/temp_folder.h"

namespace echo {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are made first, because ofstream does not create them. The stream is a
// temporary that closes at the end of its statement, so the text is written out before a wipe
// starts.
void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// The folder holds files at several depths, folders without files and a dot name, so a deletion
// that skipped hidden entries or took only files would leave something behind.
TEST(FolderWipe, EmptiesNestedFoldersAndKeepsTheFolder) {
    test::TempFolder data;
    Write(data.File("preferences.json"), "{}");
    Write(data.File("ghost_records/Level1.json"), "{}");
    Write(data.File("cache/a/b/c/deep.json"), "{}");
    fs::create_directories(data.File("empty/inner"));
    Write(data.File(".hidden"), "x");
    ASSERT_TRUE(DeleteFolderContents(data.Path()));
    EXPECT_TRUE(fs::is_directory(data.Path()));
    EXPECT_TRUE(data.Entries().empty());
}

TEST(FolderWipe, LinksAreRemovedNeverFollowed) {
    test::TempFolder data, outside;
    Write(outside.File("keep.txt"), "mine");
    Write(outside.File("folder/also.txt"), "mine too");
    // A walk that treated a link to a folder as a folder would empty the target. One such link
    // sits a level down, so the rule must hold during the descent too.
    fs::create_directory_symlink(outside.Path(), data.File("to_outside"));
    fs::create_directory_symlink(outside.File("folder"), data.File("cache_link"));
    fs::create_symlink(outside.File("keep.txt"), data.File("file_link"));
    fs::create_directories(data.File("nested"));
    fs::create_directory_symlink(outside.Path(), data.File("nested/deeper_link"));
    // The target does not exist, so a check that follows links would find nothing here and leave
    // the link behind.
    fs::create_symlink(data.File("gone"), data.File("dangling"));
    ASSERT_TRUE(DeleteFolderContents(data.Path()));
    EXPECT_TRUE(data.Entries().empty());
    EXPECT_EQ(outside.Entries(), (std::vector<std::string>{"folder", "keep.txt"}));
    EXPECT_TRUE(fs::exists(outside.File("folder/also.txt")));
}

TEST(FolderWipe, RefusesFoldersThatAreNotTheGamesOwn) {
    for (std::string folder : {std::string(), std::string("/"), std::string("/nonexistent-echo-folder")}) {
        SCOPED_TRACE(folder);
        auto wiped = DeleteFolderContents(folder);
        ASSERT_FALSE(wiped);
        EXPECT_FALSE(wiped.error().message.empty());
    }
    // The home folder itself is never emptied, whatever the data folder is set to.
    test::TempFolder home;
    Write(home.File("notes.txt"), "x");
    const char* old = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv; afterwards old only
    // tells whether HOME was set.
    const std::string saved = old ? old : "";
    setenv("HOME", home.Path().c_str(), 1);
    // The trailing "/." spells the home folder differently, so comparing the two paths as plain
    // text would not recognise it.
    EXPECT_FALSE(DeleteFolderContents(home.Path() + "/."));
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(home.Entries(), (std::vector<std::string>{"notes.txt"}));
}

}  // namespace
}  // namespace echo
