/*
 * Exercises how a World loads, replaces, searches and unloads scenes, and how it copies objects,
 * on a ManualClock with frames run by hand. The fixture registers builders that fill scenes in
 * code, and one test writes scene files instead. Recorder components append their hooks to one
 * shared log, so tests compare the order of events as lists of lines and clear the log to isolate
 * a step. CoreCopyProbe supplies reflected fields for copies and searches. Destroys and requested
 * loads take effect at the end of a frame, so such tests call Frame before they check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/clock.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "tests/platform/core/recorder.h"

namespace echo {

// A reflected component for template copies: a value field, a reference to an object and one to a
// component, and a method callable by name.
class CoreCopyProbe : public Component {
    ECHO_COMPONENT(CoreCopyProbe)
    int points = 1;
    std::string label;
    Ref<Object> target;
    // A reference to a component of the same type lets a copy be checked for pointing at its own
    // child's probe instead of the template's.
    Ref<CoreCopyProbe> peer;
    // Left out of the reflection list below, so a copy starts again at 0.
    int pinged = 0;
    void Ping() { ++pinged; }
};
// Copies carry the fields listed here, and CallLater finds Ping by this entry; a member added to
// the class alone is not reflected.
ECHO_REFLECT(CoreCopyProbe, ECHO_FIELD(points), ECHO_FIELD(label), ECHO_FIELD(target), ECHO_FIELD(peer),
             ECHO_METHOD(Ping))

namespace {

using testing::AddRecorder;
using testing::HookLines;
using testing::HookLog;
using Lines = std::vector<std::string>;

class Scenes : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is one static list for the whole process, so lines from earlier tests are
        // dropped first.
        HookLog().clear();
        world.RegisterSceneBuilder("Level1", [](Scene& s) {
            Object* start = s.CreateObject("PlayerStart");
            AddRecorder(*start, "level");
            s.CreateObject("Ground")->SetTag("zemin");
        });
        // The recorders' labels differ by builder ("level", "game", "menu"), so a log line tells
        // which scene it came from.
        world.RegisterSceneBuilder("Game", [](Scene& s) {
            Object* player = s.CreateObject("Player");
            player->SetTag("Player");
            AddRecorder(*player, "game");
        });
        world.RegisterSceneBuilder("Menu", [](Scene& s) { AddRecorder(*s.CreateObject("Menu"), "menu"); });
        // Throws after an object with a component exists, so that a half-built scene has to be
        // cleaned up.
        world.RegisterSceneBuilder("Broken", [](Scene& s) {
            AddRecorder(*s.CreateObject("Half"), "broken");
            throw std::runtime_error("bad field");
        });
    }
    // Comes before world so that it outlives it; the World is built with its address.
    ManualClock clock;
    World world{&clock};
};

TEST_F(Scenes, AdditiveKeepsActiveSceneAndSingleReplacesAll) {
    ASSERT_TRUE(world.LoadScene("Level1").ok());
    // Additive loading adds a second scene but leaves Level1 the active one.
    ASSERT_TRUE(world.LoadScene("Game", LoadMode::Additive).ok());
    EXPECT_EQ(world.ActiveScene()->Name(), "Level1");
    EXPECT_EQ(world.LoadedScenes().size(), 2u);
    EXPECT_NE(world.FindWithTag("Player"), nullptr);
    EXPECT_NE(world.FindObject("PlayerStart"), nullptr);
    // Drops the hooks of the first two loads, so the comparison below covers the Menu load alone.
    HookLog().clear();

    // With no mode given the load is a single one and replaces both scenes.
    ASSERT_TRUE(world.LoadScene("Menu").ok());
    EXPECT_EQ(world.ActiveScene()->Name(), "Menu");
    EXPECT_EQ(world.LoadedScenes().size(), 1u);
    EXPECT_EQ(world.FindWithTag("Player"), nullptr);
    // The old scenes end (the later loaded first) before the new scene's objects start.
    EXPECT_EQ(HookLog(), (Lines{"game.OnDeactivate", "game.OnDestroy", "level.OnDeactivate", "level.OnDestroy",
                                "menu.OnCreate", "menu.OnActivate"}));
}

TEST_F(Scenes, RequestedLoadHappensAtTheEndOfTheFrame) {
    struct Loader : Component {
        void OnFrame() override {
            // Acts in the second of the two frames the test runs. The additive request is queued
            // first and the refused direct load second.
            if (GetWorld().FrameCount() == 2) {
                GetWorld().RequestLoadScene("Game", LoadMode::Additive);
                // A direct single load from a hook would free the caller: it waits for the frame end.
                EXPECT_FALSE(GetWorld().LoadScene("Menu").ok());
            }
        }
    };
    ASSERT_TRUE(world.LoadScene("Level1").ok());
    world.ActiveScene()->CreateObject("Loader")->AddComponent<Loader>();
    world.Frame();
    world.Frame();
    // Both loads ran in the order asked: Game was added, then the single load of Menu replaced
    // everything, Loader's own scene included.
    EXPECT_EQ(world.ActiveScene()->Name(), "Menu");
    EXPECT_EQ(world.LoadedScenes().size(), 1u);
    EXPECT_EQ(world.FindObject("Loader"), nullptr);
}

TEST_F(Scenes, FailedLoadLeavesNothingAndKeepsTheWorld) {
    LogCapture capture;
    ASSERT_TRUE(world.LoadScene("Level1").ok());
    HookLog().clear();
    // Broken fails inside its builder, by a throw; Missing has neither a builder nor a file.
    for (const char* name : {"Broken", "Missing"}) {
        auto result = world.LoadScene(name);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.error().message.find(name), std::string::npos);
    }
    // The text of the thrown exception has to reach the log.
    EXPECT_TRUE(capture.HasSubstring("bad field"));
    EXPECT_TRUE(capture.HasSubstring("\"Missing\" not found"));
    // Half had a recorder, so an empty log shows that hooks wait until the whole scene has been
    // built.
    EXPECT_TRUE(HookLog().empty());
    EXPECT_EQ(world.LoadedScenes().size(), 1u);
    EXPECT_EQ(world.ActiveScene()->Name(), "Level1");
    EXPECT_EQ(world.FindObject("Half"), nullptr);
}

TEST_F(Scenes, KeptObjectSurvivesSingleLoads) {
    ASSERT_TRUE(world.LoadScene("Level1").ok());
    Object* ads = world.ActiveScene()->CreateObject("AdsHelper");
    AddRecorder(*ads, "ads");
    // Takes the object out of the reach of single loads; without it, ads would end together with
    // Level1.
    world.KeepAcrossLoads(*ads);
    ASSERT_TRUE(world.LoadScene("Menu").ok());
    EXPECT_EQ(world.FindObject("AdsHelper"), ads);
    EXPECT_EQ(world.ActiveScene()->Name(), "Menu");
    // Only the level's recorder was destroyed. HookLines picks out the OnDestroy lines, so the
    // create and activate lines in the log do not matter.
    EXPECT_TRUE(HookLines("OnDestroy") == (Lines{"level.OnDestroy"}));
}

TEST_F(Scenes, SceneNamesResolveToFilesInTheFirstFolderThatHasThem) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(ECHO_BINARY_DIR) / "core_scene_dirs";
    // Clears what an interrupted earlier run may have left.
    fs::remove_all(base);
    fs::create_directories(base / "first");
    fs::create_directories(base / "second");
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // load reads it.
    auto write = [](const fs::path& file, const std::string& text) { std::ofstream(file) << text; };
    write(base / "second" / "Mini.json", R"({"objects": [{"name": "FromSecond"}]})");
    write(base / "first" / "Mini.json", R"({"objects": [{"name": "FromFirst", "tag": "Player"}]})");
    // No layer has this name, so the file is found but its load fails.
    write(base / "second" / "Bad.json", R"({"objects": [{"name": "X", "layer": "NoSuchLayer"}]})");
    // A folder that does not exist must be passed over without ending the search.
    world.AddSceneDirectory((base / "missing").string());
    world.AddSceneDirectory((base / "first").string());
    world.AddSceneDirectory((base / "second").string());

    auto loaded = world.LoadScene("Mini");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    // Both folders hold Mini.json; the one added earlier wins.
    EXPECT_EQ(loaded.value()->FilePath(), (base / "first" / "Mini.json").string());
    EXPECT_EQ(world.FindWithTag("Player"), world.FindObject("FromFirst"));
    EXPECT_EQ(world.ActiveScene(), loaded.value());

    LogCapture capture;
    auto bad = world.LoadScene("Bad");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().message.find("Bad.json"), std::string::npos) << bad.error().message;
    // The failed load leaves Mini active, as if it had not been tried.
    EXPECT_EQ(world.ActiveScene(), loaded.value());
    EXPECT_EQ(world.LoadedScenes().size(), 1u);
    EXPECT_EQ(world.FindObject("X"), nullptr);
    fs::remove_all(base);
}

TEST_F(Scenes, FindSeesActiveObjectsOfAllLoadedScenes) {
    ASSERT_TRUE(world.LoadScene("Level1").ok());
    ASSERT_TRUE(world.LoadScene("Game", LoadMode::Additive).ok());
    // The active scene is still Level1, since Game was loaded additively.
    Object* hidden = world.ActiveScene()->CreateObject("Star");
    hidden->SetTag("yildiz");
    Object* shown = world.ActiveScene()->CreateObject("Star");
    shown->SetTag("yildiz");
    // hidden was created before shown, so a search that ignored the active state would return it
    // first.
    hidden->SetActive(false);
    EXPECT_EQ(world.FindObject("Star"), shown);
    EXPECT_EQ(world.FindAllWithTag("yildiz"), (std::vector<Object*>{shown}));
    auto all = world.FindAll<testing::Recorder>();
    ASSERT_EQ(all.size(), 2u);
    // Results follow the order in which the scenes were loaded.
    EXPECT_EQ(all[0]->label, "level");
    EXPECT_EQ(all[1]->label, "game");
    EXPECT_EQ(world.Find<testing::Recorder>()->label, "level");
    // Switching off the first match moves the search on to the next scene.
    world.FindObject("PlayerStart")->SetActive(false);
    EXPECT_EQ(world.Find<testing::Recorder>()->label, "game");
    EXPECT_EQ(world.Find<CoreCopyProbe>(), nullptr);
}

TEST_F(Scenes, FindAllFollowsEachChangeOfWhatItSees) {
    // FindAll keeps its last scan until something it reads changes: each step changes one thing
    // and asks again straight away (a destroy takes effect at the end of the frame).
    Scene& s = world.CreateScene("S");
    Object* a = s.CreateObject("A");
    Object* b = s.CreateObject("B");
    Object* parent = s.CreateObject("Parent");
    // Set by the step that creates the scene and used by the later one that unloads it, which is
    // why the lambdas capture by reference.
    Scene* extra = nullptr;
    auto probe = [](Object* o, const char* label) { o->AddComponent<CoreCopyProbe>()->label = label; };
    // Steps build on each other: each starts from the state the previous one left, so they cannot
    // be reordered or run alone.
    struct Step {
        const char* what;
        std::function<void()> change;
        Lines found;
    } steps[] = {
        {"a probe added", [&] { probe(a, "a"); }, {"a"}},
        {"another on a later object", [&] { probe(b, "b"); }, {"a", "b"}},
        {"its object switched off", [&] { a->SetActive(false); }, {"b"}},
        {"and on again", [&] { a->SetActive(true); }, {"a", "b"}},
        {"moved under a switched-off parent", [&] { parent->SetActive(false), (void)b->SetParent(parent); }, {"a"}},
        {"the parent on again", [&] { parent->SetActive(true); }, {"a", "b"}},
        {"a probe destroyed",
         [&] {
             // Names the probe and not its object: a stays in the scene without one, and only b is
             // found.
             world.Destroy(a->GetComponent<CoreCopyProbe>());
             world.Frame();
         },
         {"b"}},
        {"an object created in another scene",
         [&] {
             extra = &world.CreateScene("Extra");
             probe(extra->CreateObject("C"), "c");
         },
         {"b", "c"}},
        {"that scene unloaded", [&] { world.UnloadScene(*extra); }, {"b"}},
        {"an object destroyed",
         [&] {
             world.Destroy(b);
             world.Frame();
         },
         {}},
    };
    for (const Step& step : steps) {
        (void)world.FindAll<CoreCopyProbe>();  // the scan before the change
        step.change();
        Lines found;
        // The order is compared too: a comes before b, as created, and the extra scene's c comes
        // last.
        for (CoreCopyProbe* p : world.FindAll<CoreCopyProbe>()) found.push_back(p->label);
        EXPECT_EQ(found, step.found) << step.what;
    }
}

TEST_F(Scenes, SiblingOrderPathsAndLookups) {
    Scene& s = world.CreateScene("S");
    Object* canvas = s.CreateObject("Canvas");
    Object* a = s.CreateObject("A", canvas);
    Object* b = s.CreateObject("B", canvas);
    Object* c = s.CreateObject("C", canvas);
    Object* text = s.CreateObject("Text", b);
    EXPECT_EQ(canvas->Children(), (std::vector<Object*>{a, b, c}));
    // Moving c to the front turns a, b, c into c, a, b.
    c->SetSiblingIndex(0);
    EXPECT_EQ(canvas->Children(), (std::vector<Object*>{c, a, b}));
    c->SetAsLastSibling();
    // An index past the end is clamped: after c goes last the order is a, b, c, and moving a to 99
    // gives b, c, a.
    a->SetSiblingIndex(99);
    EXPECT_EQ(canvas->Children(), (std::vector<Object*>{b, c, a}));
    EXPECT_EQ(a->SiblingIndex(), 2);
    EXPECT_EQ(text->Path(), "Canvas/B/Text");
    EXPECT_EQ(s.FindByPath("Canvas/B/Text"), text);
    // A path searched from an object starts below it, so Canvas is left out here.
    EXPECT_EQ(canvas->FindByPath("B/Text"), text);
    EXPECT_EQ(s.FindByPath("Canvas/X"), nullptr);
    // text lies under canvas, so this would close a loop; it is refused with false.
    EXPECT_FALSE(canvas->SetParent(text));  // no cycles
    EXPECT_TRUE(text->SetParent(nullptr));
    // A null parent makes text a root, placed after canvas, hence index 1.
    EXPECT_EQ(s.RootObjects(), (std::vector<Object*>{canvas, text}));
    EXPECT_EQ(text->SiblingIndex(), 1);
}

TEST_F(Scenes, ParentingIntoAnotherSceneMovesTheSubtree) {
    Scene& level = world.CreateScene("Level");
    Scene& game = world.CreateScene("Game");
    Object* platform = level.CreateObject("Platform");
    Object* player = game.CreateObject("Player");
    Object* model = game.CreateObject("Model", player);
    // Parenting across scenes changes the owner of the whole subtree: model follows player,
    // leaving 0 objects in game and 3 in level.
    ASSERT_TRUE(player->SetParent(platform));
    EXPECT_EQ(&player->GetScene(), &level);
    EXPECT_EQ(&model->GetScene(), &level);
    EXPECT_EQ(game.ObjectCount(), 0u);
    EXPECT_EQ(level.ObjectCount(), 3u);
    // Model now belongs to level, so it goes with that scene although it was created in game.
    world.UnloadScene(level);
    EXPECT_EQ(world.FindObject("Model"), nullptr);
}

TEST_F(Scenes, InstantiateCopiesHierarchyAndRemapsInnerReferences) {
    Scene& s = world.CreateScene("S");
    Object* outside = s.CreateObject("Outside");
    // Templates live in a scene of their own, which the World's searches skip.
    Object* templ = world.TemplateScene().CreateObject("Star");
    templ->SetTag("yildiz");
    templ->SetLayer(3);
    templ->GetTransform().SetLocalPosition({1, 2, 3});
    Object* model = world.TemplateScene().CreateObject("Model", templ);
    Object* hidden = world.TemplateScene().CreateObject("Hidden", templ);
    hidden->SetActive(false);
    auto* rootProbe = templ->AddComponent<CoreCopyProbe>();
    auto* modelProbe = model->AddComponent<CoreCopyProbe>();
    rootProbe->points = 5;
    rootProbe->label = "root";
    // Points inside the template, so the copy must point at its own Model.
    rootProbe->target = Ref<Object>(model);
    rootProbe->peer = Ref<CoreCopyProbe>(modelProbe);
    // Points outside the template, so the copy must keep the same target.
    modelProbe->target = Ref<Object>(outside);
    AddRecorder(*templ, "templ");
    EXPECT_TRUE(HookLog().empty());  // the template store never runs hooks
    EXPECT_EQ(world.FindObject("Star"), nullptr);

    // The second argument becomes the parent of the copy.
    Object* copy = world.Instantiate(*templ, outside);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), outside);
    EXPECT_EQ(copy->Tag(), "yildiz");
    EXPECT_EQ(copy->Layer(), 3);
    EXPECT_EQ(copy->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    // Children keep their order: index 0 is Model, 1 is Hidden, still switched off.
    ASSERT_EQ(copy->ChildCount(), 2);
    EXPECT_FALSE(copy->Child(1)->ActiveSelf());
    auto* copied = copy->GetComponent<CoreCopyProbe>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, rootProbe);
    EXPECT_EQ(copied->points, 5);
    EXPECT_EQ(copied->label, "root");
    // Had the reference been copied as it was, it would lead back to the template's Model.
    EXPECT_EQ(copied->target.Get(), copy->Child(0));
    EXPECT_EQ(copied->peer.Get(), copy->Child(0)->GetComponent<CoreCopyProbe>());
    EXPECT_EQ(copy->Child(0)->GetComponent<CoreCopyProbe>()->target.Get(), outside);
    // The unreflected recorder cannot be copied; the copy still works without it.
    EXPECT_EQ(copy->GetComponent<testing::Recorder>(), nullptr);
    EXPECT_EQ(world.FindWithTag("yildiz"), copy);

    // The call is found by name through reflection, and one frame is enough to pass the 0.01
    // delay.
    copied->CallLater("Ping", 0.01);
    world.Frame();
    EXPECT_EQ(copied->pinged, 1);
    world.Destroy(copy->Child(0));
    world.Frame();
    // The reference to the destroyed child now reads as empty, while the template's reference
    // still leads to its own Model.
    EXPECT_FALSE(copied->target);
    EXPECT_EQ(rootProbe->target.Get(), model);
}

TEST_F(Scenes, InstantiatedCopiesGetHooksAfterTheWholeCopyExists) {
    // Its OnCreate looks for the child by path, so it records whether the hierarchy was complete
    // when the hook ran.
    struct Seeker : Component {
        bool sawChild = false;
        void OnCreate() override { sawChild = GetObject().FindByPath("Inner") != nullptr; }
    };
    Scene& s = world.CreateScene("S");
    Object* templ = s.CreateObject("T");
    s.CreateObject("Inner", templ);
    // The copy takes over the inactive state and has to be switched on by hand below.
    templ->SetActive(false);
    // A plain component has no reflection: it is created by hand on the copy.
    Object* copy = world.Instantiate(*templ, glm::vec3(4, 0, 0), glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(copy->ActiveSelf());
    auto* seeker = copy->AddComponent<Seeker>();
    copy->SetActive(true);
    EXPECT_TRUE(seeker->sawChild);
    // The position passed to Instantiate is used, while the template was left at its default
    // place.
    EXPECT_EQ(copy->GetTransform().WorldPosition(), glm::vec3(4, 0, 0));
}

}  // namespace
}  // namespace echo
