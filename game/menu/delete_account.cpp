#include "game/menu/delete_account.h"

#include <string>

#include "game/shared/world_preferences.h"
#include "platform/app/app_services.h"
#include "platform/base/log.h"
#include "platform/core/random.h"
#include "platform/storage/app_folders.h"
#include "platform/storage/folder_wipe.h"
#include "platform/storage/preferences_store.h"

namespace echo::game {

ECHO_REFLECT(DeleteAccount, ECHO_FIELD(randomDeleteNums), ECHO_FIELD(deleteNumsText), ECHO_FIELD(delNumInput),
             ECHO_FIELD(delOkImg), ECHO_FIELD(delNoImg), ECHO_FIELD(yesDelButton), ECHO_FIELD(noDelButton),
             ECHO_METHOD(DeleteMyAccount))

namespace {

void Show(const Ref<Object>& object, bool shown) {
    if (Object* o = object.Get()) o->SetActive(shown);
}

}  // namespace

void DeleteAccount::OnStart() {
    // From the shared random, so a seeded run draws the same number every time; 99999 itself is
    // never drawn.
    randomDeleteNums = RandomRange(10000, 99999);
    if (TextLabel* label = deleteNumsText.Get()) label->text = std::to_string(randomDeleteNums);
}

void DeleteAccount::OnActivate() {
    Show(delNoImg, false);
    if (InputField* field = delNumInput.Get()) field->SetText("");
}

void DeleteAccount::DeleteMyAccount() {
    const std::string typed = delNumInput ? delNumInput->text : std::string();
    // Compared as text, so a leading zero or a stray space is refused: with 48213 shown, "048213"
    // fails. A missing input field counts as empty text and fails too.
    if (typed != std::to_string(randomDeleteNums)) {
        Show(delOkImg, false);
        Show(delNoImg, true);
        return;
    }
    Show(delOkImg, true);
    Show(delNoImg, false);
    // With both buttons hidden, the player cannot press confirm again during the delay and
    // schedule a second wipe.
    Show(yesDelButton, false);
    Show(noDelButton, false);
    CallLater(&DeleteAccount::DeleteMyAccountConfirm, kWipeDelay);
}

void DeleteAccount::DeleteMyAccountConfirm() {
    PreferencesStore& store = PreferencesOf(GetWorld());
    store.DeleteAll();
    // Written empty now, so the store has nothing left to write into the emptied folder later.
    (void)store.Save();
    if (!DeleteDirectoryContents(AppFolders::Current().PersistentDataPath())) return;
    LogInfo("Deletion completed.");
    // Where the platform cannot end the game, it stays open with the accepted mark shown.
    QuitApplication();
}

bool DeleteAccount::DeleteDirectoryContents(const std::string& directoryPath) {
    auto wiped = DeleteFolderContents(directoryPath);
    if (!wiped) LogError("DeleteAccount: " + wiped.error().message);
    return wiped.ok();
}

}  // namespace echo::game
