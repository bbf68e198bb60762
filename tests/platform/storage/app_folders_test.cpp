/*
 * Checks which folders AppFolders reports and creates, given the environment, explicitly set paths
 * and a temporary folder. ScopedEnv changes a variable for one scope; the environment is shared by
 * the whole process, so its destructor puts the former value back for the tests that follow.
 * Looking up a path and creating the folder are checked apart, because a lookup must leave the
 * disk untouched.
 */
#include "platform/storage/app_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "tests/platform/storage/temp_folder.h"

namespace echo {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before the variable changes, since the pointer from getenv may
        // not stay valid after that. A null value removes the variable for the scope.
        if (const char* old = getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass
    // literals.
    const char* name_;
    // No value means that the variable was not set, which differs from being set to an empty
    // string, so the destructor can restore either state.
    std::optional<std::string> old_;
};

TEST(AppFoldersTest, PersistentDataFollowsXdgThenHome) {
    ScopedEnv home("HOME", "/home/runner");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(AppFolders::DefaultPersistentDataPath(), "/data/xdg/echorun");
    }
    {
        // An empty XDG_DATA_HOME counts as unset, so the lookup falls back to HOME.
        ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(AppFolders::DefaultPersistentDataPath(), "/home/runner/.local/share/echorun");
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(AppFolders::DefaultPersistentDataPath(), "/home/runner/.local/share/echorun");
    AppFolders folders;
    EXPECT_EQ(folders.PersistentDataPath(), "/home/runner/.local/share/echorun");
}

TEST(AppFoldersTest, SetFolderWinsAndEmptyReturnsToDefault) {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    AppFolders folders;
    folders.SetPersistentDataPath("/tmp/run-data");
    EXPECT_EQ(folders.PersistentDataPath(), "/tmp/run-data");
    folders.SetPersistentDataPath("");
    EXPECT_EQ(folders.PersistentDataPath(), "/data/xdg/echorun");

    folders.SetResourcesPath("/opt/res");
    folders.SetStreamingAssetsPath("/opt/stream");
    EXPECT_EQ(folders.ResourcesPath(), "/opt/res");
    EXPECT_EQ(folders.StreamingAssetsPath(), "/opt/stream");
}

TEST(AppFoldersTest, PersistentFolderIsCreatedOnDemand) {
    test::TempFolder temp;
    AppFolders folders;
    folders.SetPersistentDataPath(temp.File("a/b/echorun"));
    EXPECT_FALSE(std::filesystem::exists(temp.File("a")));  // reading the path creates nothing
    auto made = folders.EnsurePersistentDataPath();
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(made.value(), temp.File("a/b/echorun"));
    EXPECT_TRUE(std::filesystem::is_directory(made.value()));
    EXPECT_TRUE(folders.EnsurePersistentDataPath().ok());  // already there
}

TEST(AppFoldersTest, UncreatableFolderIsAnError) {
    test::TempFolder temp;
    // A regular file stands where the parent folder would have to be, so creating anything beneath
    // it fails whatever rights the user has.
    test::WriteText(temp.File("file"), "x");
    AppFolders folders;
    folders.SetPersistentDataPath(temp.File("file/echorun"));
    auto made = folders.EnsurePersistentDataPath();
    ASSERT_FALSE(made.ok());
    EXPECT_NE(made.error().message.find(temp.File("file/echorun")), std::string::npos);
}

TEST(AppFoldersTest, BuildTreeDefaultsPointAtTheSourceAssets) {
    AppFolders folders;
    // The test program lives in the build tree, which has no assets/ beside it.
    EXPECT_EQ(folders.ResourcesPath(), std::string(ECHO_SOURCE_DIR) + "/assets");
    EXPECT_FALSE(folders.StreamingAssetsPath().empty());
    EXPECT_TRUE(std::filesystem::is_directory(AppFolders::ExecutableDir()));
}

}  // namespace
}  // namespace echo
