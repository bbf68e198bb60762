/*
 * Checks an event list from both sides: reading its calls from JSON against a live scene, and
 * invoking them by component and method name. Each test starts with a fresh world holding a
 * Button, a Gui object with a probe and an object with a counter. The probe and counter record
 * what reached them, so a test fills a list, invokes it and compares those records. Problems found
 * while reading come back as an error, while problems met during an invoke go to the log and the
 * remaining calls still run.
 */
#include "platform/core/event_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/json/value.h"
#include "tests/platform/core/reflect_test_types.h"

namespace echo::test {
namespace {

// Resolves paths against one scene and fails template lookups, so a list under test can refer to
// nothing but scene objects. It keeps a reference, so the scene must outlive it.
class SceneOnlyContext : public ReadContext {
public:
    explicit SceneOnlyContext(Scene& scene) : scene_(scene) {}
    Result<Object*> FindObject(std::string_view path) override {
        if (Object* o = scene_.FindByPath(path)) return o;
        // The reader puts the position in front of this text: a bad target in the first call comes
        // out as [0].target: no object at path "Nope".
        return Error{"no object at path \"" + std::string(path) + "\""};
    }
    Result<Object*> Template(std::string_view) override { return Error{"no templates"}; }
    const AssetResolver* Assets() const override { return nullptr; }

private:
    Scene& scene_;
};

class EventListTest : public ::testing::Test {
protected:
    EventListTest() : scene(world.CreateScene("Test")), context(scene) {
        button = scene.CreateObject("Button");
        probe = scene.CreateObject("Gui")->AddComponent<ReflProbe>();
        counter = scene.CreateObject("ReflCounter")->AddComponent<ReflCounter>();
    }

    // A parse failure is a mistake in the test's own text and fails the test here. An error from
    // the reader is handed back for the caller to judge.
    Result<void> ReadCalls(EventList& list, const std::string& text) {
        auto value = json::Parse(text);
        EXPECT_TRUE(value.ok()) << text;
        // EXPECT_TRUE does not leave the function, so this return keeps a failed parse from
        // reaching value() below.
        if (!value.ok()) return value.error();
        return ReadEventList(list, value.value(), context);
    }

    // Members are built in this order: the scene reference comes from the world and the context
    // from the scene, so neither can move ahead of its source.
    World world;
    Scene& scene;
    SceneOnlyContext context;
    Object* button = nullptr;
    ReflProbe* probe = nullptr;
    ReflCounter* counter = nullptr;
};

TEST_F(EventListTest, RunsSceneCallsThenListenersInOrder) {
    EventList list;
    ASSERT_TRUE(ReadCalls(list, R"([
        {"target": "Gui", "component": "ReflProbe", "method": "Hit"},
        {"target": "Gui", "component": "ReflProbe", "method": "SetLabel", "argument": "Level2"},
        {"target": "Gui", "component": "ReflProbe", "method": "Add", "argument": -4},
        {"target": "Gui", "component": "ReflProbe", "method": "Scale", "argument": 2},
        {"target": "Gui", "component": "ReflProbe", "method": "Toggle", "argument": false},
        {"target": "Gui", "component": "ReflProbe", "method": "Pick", "argument": "Button"},
        {"target": "ReflCounter", "component": "ReflCounter", "method": "Increment"}
    ])")
                    .ok());
    std::vector<std::string> order;
    list.AddListener([&] { order.push_back("first listener"); });
    list.AddListener([&] { order.push_back("second listener"); });
    list.Invoke();
    // Values arrive in the parameter's type: the JSON integer 2 reaches Scale as a floating-point
    // number and is noted as 2.000000, and false is noted as 0.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit", "SetLabel:Level2", "Add:-4", "Scale:2.000000", "Toggle:0",
                                                      "Pick:Button"}));
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"first listener", "second listener"}));
    // Invoking does not use the calls up, so a second invoke takes the counter from 1 to 2.
    list.Invoke();
    EXPECT_EQ(counter->count, 2);
}

TEST_F(EventListTest, ChangesDuringInvokeAreSafe) {
    EventList list;
    std::vector<std::string> order;
    // Declared ahead so the first listener can capture it by reference; it holds the real id by
    // the time Invoke runs.
    EventList::ListenerId second = 0;
    list.AddListener([&] {
        order.push_back("a");
        list.RemoveListener(second);
        list.AddListener([&] { order.push_back("late"); });
    });
    second = list.AddListener([&] { order.push_back("b"); });
    list.Invoke();
    // The removed listener is skipped because its turn had not come yet, and the added one waits
    // for a later invoke. The list now holds "a" and "late".
    EXPECT_EQ(order, (std::vector<std::string>{"a"}));
    order.clear();
    list.RemoveAllListeners();
    EXPECT_EQ(list.ListenerCount(), 0u);
    list.Invoke();
    EXPECT_TRUE(order.empty());
}

TEST_F(EventListTest, CallsWhoseTargetIsGoneAreLoggedAndSkipped) {
    EventList list;
    ASSERT_TRUE(ReadCalls(list, R"([
        {"target": "ReflCounter", "component": "ReflCounter", "method": "Increment"},
        {"target": "Gui", "component": "ReflProbe", "method": "Hit"},
        {"target": "Gui", "component": "ReflProbe", "method": "Pick", "argument": "Button"}
    ])")
                    .ok());
    // DestroyImmediate removes the objects now rather than at the end of a frame, so the invoke
    // can follow without running one.
    world.DestroyImmediate(&counter->GetObject());
    world.DestroyImmediate(button);
    bool listenerRan = false;
    list.AddListener([&] { listenerRan = true; });
    LogCapture log;
    list.Invoke();
    EXPECT_TRUE(log.HasSubstring("event list call ReflCounter.Increment: target object is gone"));
    // Pick's target is still alive; the lost argument alone is enough to skip the call.
    EXPECT_TRUE(log.HasSubstring("event list call ReflProbe.Pick: argument object is gone"));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit"}));
    EXPECT_TRUE(listenerRan);
}

// The calls are built by hand because the reader refuses a missing component, an unknown method or
// a missing argument. This reaches the checks made again at invoke time.
TEST_F(EventListTest, CallsToAMissingComponentOrMethodAreLoggedAndSkipped) {
    EventList list;
    PersistentCall noComponent;
    noComponent.target = Ref<Object>(button);
    noComponent.componentType = "ReflProbe";
    noComponent.method = "Hit";
    list.AddPersistentCall(noComponent);
    PersistentCall noMethod;
    noMethod.target = Ref<Object>(&probe->GetObject());
    noMethod.componentType = "ReflProbe";
    noMethod.method = "Jump";
    list.AddPersistentCall(noMethod);
    // The copy keeps the target and component type and still has no argument set, which is what
    // Add is refused for.
    PersistentCall wrongArgument = noMethod;
    wrongArgument.method = "Add";
    list.AddPersistentCall(wrongArgument);
    PersistentCall good = noMethod;
    good.method = "Hit";
    list.AddPersistentCall(good);
    LogCapture log;
    list.Invoke();
    EXPECT_TRUE(log.HasSubstring("object \"Button\" has no component ReflProbe"));
    EXPECT_TRUE(log.HasSubstring("event list call ReflProbe.Jump: no such method"));
    EXPECT_TRUE(log.HasSubstring("event list call ReflProbe.Add: the method takes an integer argument"));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Hit"}));
}

// Reading is all or nothing: in the last case the first call is valid, yet the mistake in the
// second leaves the list empty.
TEST_F(EventListTest, BadCallListsAreRejectedWhole) {
    struct Case {
        const char* json;
        // A fragment that must occur in the error, not the full message.
        const char* message;
    };
    const Case cases[] = {
        {R"({"target": "Gui"})", "expected a list of calls"},
        {R"([7])", "[0]: expected a call"},
        {R"([{"target": "Gui", "component": "ReflProbe"}])", "[0].method: expected a method name"},
        {R"([{"component": "ReflProbe", "method": "Hit"}])", "[0].target: expected an object path"},
        {R"([{"target": "Nope", "component": "ReflProbe", "method": "Hit"}])",
         "[0].target: no object at path \"Nope\""},
        {R"([{"target": "Gui", "component": "Ghost", "method": "Hit"}])", "unknown component type \"Ghost\""},
        {R"([{"target": "Button", "component": "ReflProbe", "method": "Hit"}])",
         "object \"Button\" has no component ReflProbe"},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Fly"}])", "ReflProbe has no method \"Fly\""},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Hit", "argument": 1}])", "Hit takes no argument"},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Add"}])", "Add takes an integer argument"},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Add", "argument": "x"}])",
         "[0].argument: expected an integer"},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Pick", "argument": "Nope"}])",
         "[0].argument: no object at path"},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Hit", "extra": 1}])", "unknown key \"extra\""},
        {R"([{"target": "Gui", "component": "ReflProbe", "method": "Hit"}, {"target": "Gui"}])", "[1].component"},
    };
    for (const Case& c : cases) {
        EventList list;
        auto r = ReadCalls(list, c.json);
        ASSERT_FALSE(r.ok()) << c.json;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos) << c.json << ": " << r.error().message;
        EXPECT_TRUE(list.PersistentCalls().empty()) << c.json;
    }
}

}  // namespace
}  // namespace echo::test
