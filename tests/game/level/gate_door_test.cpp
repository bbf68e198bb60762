/*
 * Checks a gate that opens once a player holding a key has stood in its zone for two seconds.
 * GateTrigger sits on the zone and points at the GateDoor on the root, which gathers elapsedTime
 * and fills an image, then spends a key and enables the Animator. GateWorld builds the HUD, the
 * key manager and one gate; Enter() and Exit() move the player and run one frame each. A frame is
 * 0.02 s, so the wait takes about 100 frames, counting the one run by Enter().
 */
#include "game/level/gate_door.h"

#include <gtest/gtest.h>

#include "game/level/gate_trigger.h"
#include "platform/anim/animator.h"
#include "platform/ui/image.h"
#include "tests/game/level/level_items_world.h"

namespace echo::game {
namespace {

using test::LevelItemsWorld;

constexpr glm::vec3 kOutside{-10.0f, 0.0f, 0.0f};
constexpr glm::vec3 kInside{0.0f, 0.0f, 0.0f};

// A gate (tag "kapi"): the door, the fill image and the trigger zone around the doorway.
class GateWorld : public LevelItemsWorld {
protected:
    GateWorld() {
        // The HUD comes first because the key panel is created as its child.
        gui = Hud();
        Object* managers = scene->CreateObject("Managers");
        keys = managers->AddComponent<KeyManager>();
        keys->keyImgTemplate = IconTemplate("Key");
        keys->keyPanel = scene->CreateObject("KeyPanel", &gui->GetObject());
        gate = MakeGate("Gate", {0.0f, 0.0f, 3.0f});
        player = Character(kOutside);
        Frames(1);
    }

    GateDoor* MakeGate(std::string name, glm::vec3 doorCentre) {
        Object* root = scene->CreateObject(std::move(name));
        root->SetTag("kapi");
        auto* door = root->AddComponent<GateDoor>();
        // The Animator starts disabled, and opening the gate means enabling it; AnimatorOn()
        // relies on this.
        root->AddComponent<Animator>()->SetEnabled(false);
        Object* fill = scene->CreateObject("Fill", root);
        door->fillImg = fill->AddComponent<Image>();
        Object* solid = scene->CreateObject("Door", root);
        Place(solid, doorCentre + glm::vec3(0.0f, 1.0f, 0.0f));
        solid->GetTransform().SetLocalScale({2.0f, 2.0f, 0.2f});
        solid->AddComponent<BoxCollider>();
        Object* zone = scene->CreateObject("Zone", root);
        // The zone's centre lies 3 units in front of the door. For the gate at z = 3 that is z =
        // 0, so kInside is in the zone and well clear of the solid door.
        Place(zone, doorCentre + glm::vec3(0.0f, 1.0f, -3.0f));
        zone->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
        zone->AddComponent<BoxCollider>()->isTrigger = true;
        zone->AddComponent<GateTrigger>()->gateDoor = door;
        return door;
    }
    // Finds the trigger by its child name, so it must match the "Zone" made in MakeGate().
    GateTrigger* TriggerOf(GateDoor* door) { return door->GetObject().FindChild("Zone")->GetComponent<GateTrigger>(); }
    float Fill() { return gate->fillImg->fillAmount; }
    bool AnimatorOn() { return gate->GetObject().GetComponent<Animator>()->Enabled(); }
    void Enter() {
        Place(player, kInside);
        Frames(1);
    }
    void Exit() {
        Place(player, kOutside);
        Frames(1);
    }

    GuiManager* gui = nullptr;
    KeyManager* keys = nullptr;
    GateDoor* gate = nullptr;
    Object* player = nullptr;
};

TEST_F(GateWorld, WithAKeyTheGateOpensAfterTwoSecondsInside) {
    keys->CollectKey();
    Enter();  // the entering frame counts
    EXPECT_TRUE(gate->isPlayerInside);
    // With the entering frame this makes 90 frames, or 1.8 s, and the fill shows 1.8 / 2 = 0.9.
    Frames(89);
    EXPECT_NEAR(gate->elapsedTime, 1.8f, 1e-3f);
    EXPECT_NEAR(Fill(), 0.9f, 1e-3f);
    EXPECT_FALSE(gate->openGateTrue);
    Frames(11);  // 2.0 s and a frame of slack for the float sum
    EXPECT_TRUE(gate->openGateTrue);
    EXPECT_EQ(log.Count("kapi acildiii!!!"), 1);
    EXPECT_EQ(Plays("opendoor"), 1);
    // The key is spent at the opening, not on entry, and its icon goes with it.
    EXPECT_EQ(keys->collectedKeys, 0);
    EXPECT_EQ(IconNames(*keys->keyPanel), "");
    EXPECT_FALSE(gate->fillImg->GetObject().ActiveSelf());
    EXPECT_TRUE(AnimatorOn());
}

TEST_F(GateWorld, StepingOutAtOnePointNineSecondsResetsTheWait) {
    keys->CollectKey();
    Enter();
    // 95 frames in all give 1.9 s, just short of opening.
    Frames(94);
    EXPECT_NEAR(gate->elapsedTime, 1.9f, 1e-3f);
    Exit();
    EXPECT_FALSE(gate->isPlayerInside);
    EXPECT_EQ(gate->elapsedTime, 0.0f);
    EXPECT_EQ(Fill(), 0.0f);
    // The next entry needs the full wait again.
    Enter();
    // Again 1.9 s. Had the first wait been kept, the gate would have opened within about five
    // frames.
    Frames(94);
    EXPECT_FALSE(gate->openGateTrue);
    Frames(10);
    EXPECT_TRUE(gate->openGateTrue);
    EXPECT_TRUE(AnimatorOn());
}

TEST_F(GateWorld, WithoutAKeyTheHudAsksForOneAndTheGateNeverOpens) {
    Enter();
    EXPECT_TRUE(gui->needKeyBool);
    EXPECT_TRUE(gui->needKeyText->GetObject().ActiveSelf());
    // Six seconds, three times the wait; without a key the time does not even start to count.
    Frames(300);
    EXPECT_FALSE(gate->openGateTrue);
    EXPECT_EQ(gate->elapsedTime, 0.0f);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_TRUE(gui->needKeyBool);  // renewed while the player stays
    EXPECT_FALSE(AnimatorOn());
    EXPECT_EQ(Plays("opendoor"), 0);
}

TEST_F(GateWorld, TwoKeysOpenOneGateAndLeaveOneKeyAndOneIcon) {
    keys->CollectKey();
    keys->CollectKey();
    Enter();
    // About four seconds in all, enough for a second wait if the open gate began one.
    Frames(200);  // staying on after the opening uses no second key
    EXPECT_TRUE(gate->openGateTrue);
    EXPECT_EQ(keys->collectedKeys, 1);
    EXPECT_EQ(IconNames(*keys->keyPanel), "Key");
    EXPECT_EQ(log.Count("kapi acildiii!!!"), 1);
    EXPECT_EQ(Plays("opendoor"), 1);
    EXPECT_FALSE(gui->needKeyBool);
}

TEST_F(GateWorld, EachEntryPlaysLockedOrLockSoundOnce) {
    Enter();
    Frames(10);
    EXPECT_EQ(Plays("doorlocked"), 1);
    // turnEx is cleared once the entry has played its sound and set again on leaving, which keeps
    // it to one sound per entry.
    EXPECT_FALSE(TriggerOf(gate)->turnEx);
    Exit();
    EXPECT_TRUE(TriggerOf(gate)->turnEx);
    Enter();
    EXPECT_EQ(Plays("doorlocked"), 2);
    Exit();
    // Two keys, because the opening uses one; the other is what makes the later entry play
    // "lockdoor" rather than "doorlocked".
    keys->CollectKey();
    keys->CollectKey();
    Enter();
    Frames(120);
    EXPECT_TRUE(gate->openGateTrue);
    EXPECT_EQ(Plays("lockdoor"), 1);
    // At an open gate, still once per entry: a key left plays "lockdoor".
    Exit();
    Enter();
    EXPECT_EQ(Plays("lockdoor"), 2);
    EXPECT_EQ(Plays("doorlocked"), 2);
    // Other colliders (a ghost) change nothing.
    Object* ghost = Character(kOutside, "", "Ghost");
    // The player leaves first, so that isPlayerInside could only be set by the ghost.
    Exit();
    Place(ghost, kInside);
    Frames(2);
    EXPECT_FALSE(gate->isPlayerInside);
    EXPECT_EQ(Plays("lockdoor"), 2);
    EXPECT_EQ(Plays("doorlocked"), 2);
}

}  // namespace
}  // namespace echo::game
