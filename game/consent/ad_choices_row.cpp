#include "game/consent/ad_choices_row.h"

#include "game/consent/gdpr_manager.h"

namespace echo::game {

ECHO_REFLECT(AdChoicesRow, ECHO_FIELD(adChoicesButton))

void AdChoicesRow::OnActivate() {
    // Outside the consent regions every start records consent as granted, so a choice made here
    // would not last: the button is not offered there.
    if (Object* button = adChoicesButton.Get()) button->SetActive(GDPRManager::IsGDPRRegion());
}

}  // namespace echo::game
