// Level tiles show their picture from the resources' level_pictures folder when one exists, and a
// numbered card when it does not or cannot be read.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/menu/level_item.h"
#include "game/menu/level_pictures.h"
#include "platform/image/png_writer.h"
#include "platform/ui/ui_picture_files.h"
#include "tests/game/menu/menu_test_world.h"

namespace echo::game::test {
namespace {

// Gives the menu a temporary resources folder with one readable picture, one broken one and none
// for Finale, then checks what each level tile shows. The constructor points the resources path at
// that folder before a test opens the menu, and the destructor puts the shared path back. Scenes,
// levels and templates are links to the real assets, so only the pictures differ.
class LevelPicturesTest : public MenuWorld {
protected:
    LevelPicturesTest() {
        // A resources folder of our own: the committed assets plus a level_pictures folder.
        for (const char* folder : {"scenes", "levels", "templates"})
            std::filesystem::create_directory_symlink(kGameAssets + "/" + folder, resources.File(folder));
        std::filesystem::create_directories(resources.File("level_pictures"));
        RgbaImage picture;
        picture.width = 4;
        picture.height = 2;
        // Four by two pixels at four bytes each make 32 bytes; the odd little size lets the test
        // recognise this file by its width.
        picture.rgba.assign(4 * 2 * 4, 200);
        EXPECT_TRUE(WritePng(picture, resources.File("level_pictures/first_steps.png")));
        std::ofstream(resources.File("level_pictures/devcourse.png")) << "not a picture";
        AppFolders::Current().SetResourcesPath(resources.Path());
    }
    ~LevelPicturesTest() override {
        // The picture store is shared by the whole process, so it is emptied before the temporary
        // folder goes away. Otherwise a later test could find first_steps there.
        UiPictureFiles::Shared().Clear();
        AppFolders::Current().SetResourcesPath(kGameAssets);
    }
    TempDir resources;
};

TEST_F(LevelPicturesTest, APictureFileReplacesTheNumberedCard) {
    OpenMenu();
    OpenMap();
    LevelItem& first = *Get<LevelItem>("LevelMap/Content/Level1");
    EXPECT_TRUE(first.levelImg->GetObject().ActiveSelf());
    EXPECT_EQ(first.levelImg->sprite, "first_steps");
    EXPECT_FALSE(first.levelNumberText->GetObject().ActiveSelf());
    const UiTexture* texture = UiPictureFiles::Shared().Find("first_steps");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 4);

    // DevCourse has a file that does not decode and Finale has no file; both must fall back to the
    // number.
    for (const char* scene : {"DevCourse", "Finale"}) {
        SCOPED_TRACE(scene);
        LevelItem& tile = *Get<LevelItem>(std::string("LevelMap/Content/") + scene);
        EXPECT_FALSE(tile.levelImg->GetObject().ActiveSelf());
        EXPECT_TRUE(tile.levelNumberText->GetObject().ActiveSelf());
    }
    EXPECT_TRUE(log.HasSubstring("level map: picture not shown"));
}

TEST_F(LevelPicturesTest, NamesThatLeaveThePicturesFolderAreNeverRead) {
    // The names cover an empty one, the folder itself, its parent, a climb into a sibling folder,
    // an absolute path and a backslash as separator.
    for (const char* name : {"", ".", "..", "../levels/DevCourse", "/etc/passwd", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(LevelPictureAvailable(name));
    }
}

}  // namespace
}  // namespace echo::game::test
