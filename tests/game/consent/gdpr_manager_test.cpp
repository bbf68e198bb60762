// The consent manager: the region table, the dialog in consent regions, the choices and what
// reaches the ad SDK, and closing the game after an opt-out.

#include "game/consent/gdpr_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/button.h"
#include "tests/game/consent/consent_test_world.h"

namespace echo::game::test {
namespace {

constexpr std::string_view kCanvas = "MenuServices/GDPR_Canvas";

class GdprTest : public ConsentWorld {
protected:
    void Region(const char* code) { SettingsStore::Current().Set("region", code); }
    bool Shown(std::string_view child) {
        const Object* o = At(std::string(kCanvas) + "/" + std::string(child));
        return o && o->ActiveInHierarchy();
    }
    bool CanvasShown() { return At(kCanvas)->ActiveSelf(); }
    void Press(std::string_view child) {
        At(std::string(kCanvas) + "/" + std::string(child))->GetComponent<Button>()->Click();
    }
    std::string Stored() { return prefs.Store().GetString("gdpr_consent_status"); }
    std::string Debugger() { return Sdk().DebuggerText(); }
};

TEST_F(GdprTest, RegionTableIsExactAndCaseSensitive) {
    struct Case {
        const char* region;
        bool consent;
    };
    const Case cases[] = {{"DE", true}, {"de", false}, {"De", false}, {"US", false},  {"", false},
                          {"GB", true}, {"UK", true},  {"EL", true},  {"GR", true},   {"OE", true},
                          {"CH", true}, {"NO", true},  {"TR", false}, {"DEU", false}, {" DE", false}};
    for (const Case& c : cases) {
        Region(c.region);
        EXPECT_EQ(GDPRManager::IsGDPRRegion(), c.consent) << '"' << c.region << '"';
    }
    EXPECT_EQ(GDPRManager::kConsentRegions.size(), 35u);
}

TEST_F(GdprTest, OutsideTheRegionsConsentIsGrantedWithoutAsking) {
    Region("US");
    prefs.Store().SetString("gdpr_consent_status", "Deny");  // written over on every start
    Load("Menu");
    EXPECT_FALSE(CanvasShown());
    EXPECT_EQ(Stored(), "Accept");
    RunSeconds(0.2);
    EXPECT_TRUE(Sdk().IsInitialized());
    EXPECT_NE(Debugger().find("User consent: granted"), std::string::npos);
    EXPECT_TRUE(log.Has("AdsHelper InitConsent: Accept"));
}

TEST_F(GdprTest, InARegionTheDialogWaitsAndPersonalisedAdsAccept) {
    Region("DE");
    Load("Menu");
    EXPECT_TRUE(CanvasShown());
    EXPECT_TRUE(Shown("PanelGDPRConsent"));
    RunSeconds(0.5);
    EXPECT_FALSE(Sdk().IsInitialized());  // nothing reaches the SDK before a choice
    Press("PanelGDPRConsent/PersonalizedButton");
    EXPECT_EQ(Stored(), "Accept");
    EXPECT_FALSE(CanvasShown());  // the button's own wiring closes the dialog
    RunSeconds(0.2);
    EXPECT_TRUE(Sdk().IsInitialized());
    EXPECT_NE(Debugger().find("User consent: granted"), std::string::npos);
}

TEST_F(GdprTest, RandomAdsOnAFreshChoiceShowTheInfoAndDeny) {
    Region("DE");
    Load("Menu");
    Press("PanelGDPRConsent/RandomButton");
    EXPECT_EQ(Stored(), "Deny");
    EXPECT_TRUE(Shown("RandomInfo"));
    EXPECT_TRUE(Shown("RandomCloseButton"));
    EXPECT_FALSE(Shown("RandomInfoOptOut"));
    EXPECT_FALSE(Shown("CloseGameButton"));
    EXPECT_FALSE(Shown("RandomInfoIosExtra"));
    RunSeconds(0.2);
    EXPECT_NE(Debugger().find("User consent: denied"), std::string::npos);
    Press("RandomCloseButton");
    EXPECT_FALSE(CanvasShown());
}

TEST_F(GdprTest, RandomAdsAfterPersonalisedShowTheOptOutAndCloseTheGame) {
    Region("DE");
    prefs.Store().SetString("gdpr_consent_status", "Accept");
    Load("Menu");
    // A stored choice leaves the dialog as the scene has it (hidden) and initialises with it.
    EXPECT_FALSE(CanvasShown());
    RunSeconds(0.2);
    EXPECT_NE(Debugger().find("User consent: granted"), std::string::npos);

    At(kCanvas)->SetActive(true);  // the settings screen reopens the dialog
    At(std::string(kCanvas) + "/PanelGDPRConsent")->SetActive(true);
    Press("PanelGDPRConsent/RandomButton");
    EXPECT_EQ(Stored(), "Deny");
    EXPECT_FALSE(Shown("RandomInfo"));
    EXPECT_TRUE(Shown("RandomInfoOptOut"));
    EXPECT_TRUE(Shown("CloseGameButton"));
    // The SDK keeps the consent it started with until the next start.
    EXPECT_NE(Debugger().find("User consent: granted"), std::string::npos);

    world.RegisterSceneBuilder("PreInit", [](Scene&) {});
    Press("CloseGameButton");
    EXPECT_TRUE(log.Has("On_CloseGame clicked"));
    EXPECT_TRUE(ApplicationEndRequested());
    world.Frame();
    EXPECT_EQ(ActiveName(), "PreInit");
}

}  // namespace
}  // namespace echo::game::test
