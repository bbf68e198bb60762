/*
 * Checks that component types can be described, filled from JSON, copied, remapped and called by
 * name, and defines the reflection of the test types that other tests share. The fixture builds a
 * small scene, and its Read helper sends one JSON text through the parser and TypeInfo::ReadField
 * into the probe component. During that read SceneContext turns object paths and clip names into
 * objects and assets. The tests then look at the probe's members or at the returned error message.
 */
#include "platform/core/reflect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/json/value.h"
#include "tests/platform/core/reflect_test_types.h"

namespace echo::test {

void ReflProbe::Pick(Object* o) {
    // A null object is logged as "null", so the call still leaves a line and the name is not read
    // through a null pointer.
    calls.push_back("Pick:" + (o ? o->Name() : std::string("null")));
}

// The shared test types of this folder's tests.
ECHO_REFLECT(ReflCounter, ECHO_FIELD(count), ECHO_FIELD(peer), ECHO_METHOD(Increment))
ECHO_REFLECT(ReflProbe, ECHO_FIELD(flag), ECHO_FIELD(count), ECHO_FIELD(big), ECHO_FIELD(small), ECHO_FIELD(speed),
             ECHO_FIELD(precise), ECHO_FIELD(label), ECHO_FIELD(size), ECHO_FIELD(pos), ECHO_FIELD(corner),
             ECHO_FIELD(rot), ECHO_FIELD(tint), ECHO_FIELD(mode), ECHO_FIELD(target), ECHO_FIELD(counter),
             ECHO_FIELD(anyComponent), ECHO_FIELD(numbers), ECHO_FIELD(sounds), ECHO_FIELD(targets), ECHO_FIELD(onHit),
             ECHO_FIELD(clip), ECHO_METHOD(Hit), ECHO_METHOD(SetLabel), ECHO_METHOD(Add), ECHO_METHOD(Scale),
             ECHO_METHOD(Toggle), ECHO_METHOD(Pick))
ECHO_REFLECT(ReflPlain)

// A component deriving from another reflected one lists the base's fields it wants.
class ReflDerived : public ReflCounter {
    ECHO_COMPONENT(ReflDerived)
    int extra = 0;
    // Even an empty override counts as a hook, so this puts OnFrame into the type's hook mask next
    // to the OnCreate inherited from ReflCounter.
    void OnFrame() override {}
};
// Members of the base are not taken over by themselves: count and Increment are named again, and
// peer, which is not, stays unreflected for this type.
ECHO_REFLECT(ReflDerived, ECHO_FIELD(count), ECHO_FIELD(extra), ECHO_METHOD(Increment))

namespace {

// Resolves paths in one scene; templates are not available.
class SceneContext : public ReadContext {
public:
    explicit SceneContext(Scene& scene) : scene_(scene) {
        // Makes clips without touching the disk: each name gives a Clip that holds the name,
        // except "missing.wav", which fails so that the error path can be tested.
        assets_.SetLoader<Clip>("clip", [](std::string_view name) -> Result<std::shared_ptr<Clip>> {
            if (name == "missing.wav") return Error{"file not found"};
            return std::make_shared<Clip>(Clip{std::string(name)});
        });
    }
    Result<Object*> FindObject(std::string_view path) override {
        if (Object* o = scene_.FindByPath(path)) return o;
        // The path goes into the message because the rejection test looks for it, for example in
        // "no object at path "Canvas/Nope"".
        return Error{"no object at path \"" + std::string(path) + "\""};
    }
    Result<Object*> Template(std::string_view) override { return Error{"no templates here"}; }
    const AssetResolver* Assets() const override { return &assets_; }

private:
    // Held by reference, so the scene must outlive this context; the fixture declares its context
    // after its world for that reason.
    Scene& scene_;
    AssetResolver assets_;
};

class ReflectTest : public ::testing::Test {
protected:
    ReflectTest() : scene(world.CreateScene("Test")), context(scene) {
        // The JSON in the tests refers to these objects by path: "Canvas", "Canvas/Text",
        // "ReflCounter" and "ReflProbe". Renaming or moving one breaks those reads.
        Object* canvas = scene.CreateObject("Canvas");
        text = scene.CreateObject("Text", canvas);
        counterObject = scene.CreateObject("ReflCounter");
        counterComponent = counterObject->AddComponent<ReflCounter>();
        probeObject = scene.CreateObject("ReflProbe");
        probe = probeObject->AddComponent<ReflProbe>();
    }

    // Reads one field of the probe from JSON text.
    Result<void> Read(const std::string& field, const std::string& text) {
        const TypeInfo& type = ReflProbe::StaticType();
        const FieldInfo* info = type.FindField(field);
        // ASSERT macros cannot be used in a function that returns a value, so each check is an
        // EXPECT followed by an early return, which keeps the null field and the failed parse from
        // being used below.
        EXPECT_NE(info, nullptr) << field;
        if (!info) return Error{"no field"};
        auto value = json::Parse(text);
        EXPECT_TRUE(value.ok()) << text;
        if (!value.ok()) return value.error();
        return type.ReadField(*info, *probe, value.value(), context);
    }

    // The order of these three matters: the constructor makes the scene from the world and the
    // context from the scene, and members are initialised in the order they are declared.
    World world;
    Scene& scene;
    SceneContext context;
    Object* text = nullptr;
    Object* counterObject = nullptr;
    ReflCounter* counterComponent = nullptr;
    Object* probeObject = nullptr;
    ReflProbe* probe = nullptr;
};

TEST_F(ReflectTest, TypeInfoListsFieldsMethodsAndOverriddenHooks) {
    const TypeInfo& probeType = ReflProbe::StaticType();
    EXPECT_EQ(probeType.name, "ReflProbe");
    EXPECT_EQ(&probe->Type(), &probeType);
    // Fields keep the order of the ECHO_REFLECT list, where flag comes first.
    EXPECT_EQ(probeType.fields.front().name, "flag");
    ASSERT_NE(probeType.FindField("sounds"), nullptr);
    EXPECT_EQ(probeType.FindField("sounds")->typeName, "list of Sound");
    // The class has a member scratch, but a lookup finds only what the ECHO_REFLECT list names.
    // The OnFrame check below shows the same for methods.
    EXPECT_EQ(probeType.FindField("scratch"), nullptr);
    ASSERT_NE(probeType.FindMethod("Add"), nullptr);
    EXPECT_EQ(probeType.FindMethod("Add")->arg, ArgKind::Int);
    EXPECT_EQ(probeType.FindMethod("SetLabel")->arg, ArgKind::String);
    EXPECT_EQ(probeType.FindMethod("Pick")->arg, ArgKind::Object);
    EXPECT_EQ(probeType.FindMethod("Hit")->arg, ArgKind::None);
    EXPECT_EQ(probeType.FindMethod("OnFrame"), nullptr);

    // The mask holds the overridden hooks and no others, so a type without overrides, such as
    // ReflPlain, has mask 0.
    EXPECT_EQ(probeType.hooks, HookMask::OnFrame);
    EXPECT_EQ(ReflCounter::StaticType().hooks, HookMask::OnCreate);
    EXPECT_EQ(ReflPlain::StaticType().hooks, 0u);
    // ReflProbe holds references directly (target, counter, anyComponent), in a list (targets) and
    // inside records (the owner of each Sound); ReflPlain has no fields at all.
    EXPECT_TRUE(probeType.HasRefs());
    EXPECT_FALSE(ReflPlain::StaticType().HasRefs());
}

TEST_F(ReflectTest, DerivedTypesReflectBaseMembersAndInheritedHooks) {
    const TypeInfo& type = ReflDerived::StaticType();
    EXPECT_EQ(type.name, "ReflDerived");
    EXPECT_EQ(type.hooks, HookMask::OnCreate | HookMask::OnFrame);
    // The component is created without an object and belongs to made; derived only borrows it.
    // Reading fields and calling methods works on such a loose component.
    auto made = type.create();
    auto* derived = dynamic_cast<ReflDerived*>(made.get());
    ASSERT_NE(derived, nullptr);
    auto value = json::Parse("4");
    ASSERT_TRUE(type.ReadField(*type.FindField("count"), *derived, value.value(), context).ok());
    // Reading sets count to 4 and one Increment makes it 5, so both base members work through the
    // derived type's description.
    type.FindMethod("Increment")->Invoke(*derived);
    EXPECT_EQ(derived->count, 5);
    EXPECT_EQ(&derived->Type(), &type);
}

TEST_F(ReflectTest, RegistryCreatesByNameAndRefusesAClashingName) {
    EXPECT_EQ(FindComponentType("ReflProbe"), &ReflProbe::StaticType());
    EXPECT_EQ(FindComponentType("NoSuchThing"), nullptr);
    auto made = CreateComponent("ReflCounter");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<ReflCounter*>(made.get()), nullptr);
    // An unknown name gives null and not an error, so callers have to check the result.
    EXPECT_EQ(CreateComponent("NoSuchThing"), nullptr);

    RegisterComponent<ReflProbe>();  // twice is harmless
    EXPECT_EQ(FindComponentType("ReflProbe"), &ReflProbe::StaticType());

    // A second TypeInfo object under a name that is already taken. Add refuses it, logs the clash
    // and lists the name in Clashes, while the first registration stays in place.
    TypeInfo impostor;
    impostor.name = "ReflProbe";
    LogCapture log;
    EXPECT_FALSE(ComponentRegistry::Global().Add(impostor));
    EXPECT_TRUE(log.HasSubstring("registered twice"));
    EXPECT_EQ(FindComponentType("ReflProbe"), &ReflProbe::StaticType());
    // One entry only: registering the same type again above did not count as a clash.
    EXPECT_EQ(ComponentRegistry::Global().Clashes(), std::vector<std::string>{"ReflProbe"});
}

TEST_F(ReflectTest, ReadsEveryFieldKind) {
    ASSERT_TRUE(Read("flag", "true").ok());
    ASSERT_TRUE(Read("count", "-42").ok());
    // This is 2^53 + 1, which a double cannot hold. It arrives unchanged only if the integer never
    // passes through a double on its way from the text to the field.
    ASSERT_TRUE(Read("big", "9007199254740993").ok());
    ASSERT_TRUE(Read("small", "255").ok());
    ASSERT_TRUE(Read("speed", "2.5").ok());
    ASSERT_TRUE(Read("precise", "0.1").ok());
    // The escape stands for one character that takes two bytes in UTF-8, C3 A9, which the check
    // below spells out.
    ASSERT_TRUE(Read("label", "\"h\\u00e9llo\"").ok());
    ASSERT_TRUE(Read("size", "[1, 2]").ok());
    ASSERT_TRUE(Read("pos", "[1, 2, 3]").ok());
    ASSERT_TRUE(Read("corner", "[1, 2, 3, 4]").ok());
    // Eight hex digits give red, green, blue and alpha: FF is 255/255 = 1, 80 is 128/255, 00 is 0
    // and 40 is 64/255.
    ASSERT_TRUE(Read("tint", "\"#FF800040\"").ok());
    ASSERT_TRUE(Read("mode", "\"Swim\"").ok());
    ASSERT_TRUE(Read("target", "\"Canvas/Text\"").ok());
    // A path is enough here because the field's own type says which component to take from the
    // object. The field anyComponent accepts every component, so its value also names the one it
    // wants.
    ASSERT_TRUE(Read("counter", "\"ReflCounter\"").ok());
    ASSERT_TRUE(Read("anyComponent", "{\"path\": \"ReflCounter\", \"component\": \"ReflCounter\"}").ok());
    ASSERT_TRUE(Read("numbers", "[3, 1, 2]").ok());
    ASSERT_TRUE(Read("sounds", R"([{"soundName": "collect", "soundVolume": 0.5},
                                   {"soundName": "dead", "soundLoop": true, "owner": "Canvas"}])")
                    .ok());
    // A null element becomes an empty handle and keeps its place, so the list has three entries
    // and "Canvas/Text" stays at index 2.
    ASSERT_TRUE(Read("targets", "[\"Canvas\", null, \"Canvas/Text\"]").ok());
    ASSERT_TRUE(Read("clip", "\"step.wav\"").ok());

    EXPECT_TRUE(probe->flag);
    EXPECT_EQ(probe->count, -42);
    EXPECT_EQ(probe->big, 9007199254740993LL);
    EXPECT_EQ(probe->small, 255);
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
    EXPECT_DOUBLE_EQ(probe->precise, 0.1);
    EXPECT_EQ(probe->label, "h\xc3\xa9llo");
    EXPECT_EQ(probe->size, glm::vec2(1, 2));
    EXPECT_EQ(probe->pos, glm::vec3(1, 2, 3));
    EXPECT_EQ(probe->corner, glm::vec4(1, 2, 3, 4));
    EXPECT_FLOAT_EQ(probe->tint.r, 1.0f);
    EXPECT_NEAR(probe->tint.g, 128.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(probe->tint.b, 0.0f);
    EXPECT_NEAR(probe->tint.a, 64.0f / 255.0f, 1e-6);
    EXPECT_EQ(probe->mode, Mode::Swim);
    EXPECT_EQ(probe->target.Get(), text);
    EXPECT_EQ(probe->counter.Get(), counterComponent);
    EXPECT_EQ(probe->anyComponent.Get(), counterComponent);
    EXPECT_EQ(probe->numbers, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(probe->sounds.size(), 2u);
    EXPECT_EQ(probe->sounds[0].soundName, "collect");
    EXPECT_FLOAT_EQ(probe->sounds[0].soundVolume, 0.5f);
    EXPECT_FALSE(probe->sounds[0].soundLoop);
    EXPECT_FLOAT_EQ(probe->sounds[1].soundVolume, 1.0f);  // absent keys keep the record's defaults
    EXPECT_TRUE(probe->sounds[1].soundLoop);
    EXPECT_EQ(probe->sounds[1].owner.Get(), scene.FindByPath("Canvas"));
    ASSERT_EQ(probe->targets.size(), 3u);
    EXPECT_EQ(probe->targets[1].Get(), nullptr);
    ASSERT_NE(probe->clip, nullptr);
    EXPECT_EQ(probe->clip->file, "step.wav");

    // Other accepted spellings.
    ASSERT_TRUE(Read("mode", "6").ok());
    // Enumerators can be given by number as well as by name. Swim is 5 and Fly follows it, so 6 is
    // Fly; 2 lies between Walk and Swim and is rejected in the next test.
    EXPECT_EQ(probe->mode, Mode::Fly);
    ASSERT_TRUE(Read("tint", "[0.5, 0.25, 1]").ok());
    // Three numbers set red, green and blue and leave alpha at 1.
    EXPECT_EQ(probe->tint, (Color{0.5f, 0.25f, 1.0f, 1.0f}));
    ASSERT_TRUE(Read("target", "null").ok());
    EXPECT_EQ(probe->target.Get(), nullptr);
    // Three numbers are Euler angles in degrees, four are a quaternion in the order x, y, z, w.
    // The second form need not have length 1: [0, 0, 2, 0] has length 2 and is scaled to z = 1, w
    // = 0.
    ASSERT_TRUE(Read("rot", "[0, 90, 0]").ok());
    // The dot product of two unit quaternions is 1 when they are equal. Since there is no absolute
    // value here, the sign has to match too.
    EXPECT_NEAR(glm::dot(probe->rot, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0))), 1.0f, 1e-5);
    ASSERT_TRUE(Read("rot", "[0, 0, 2, 0]").ok());  // normalised
    EXPECT_NEAR(probe->rot.z, 1.0f, 1e-6);
    EXPECT_NEAR(probe->rot.w, 0.0f, 1e-6);
}

TEST_F(ReflectTest, RejectsBadValuesWithAMessageNamingThePlace) {
    struct Case {
        const char* field;
        const char* json;
        const char* message;  // expected part of the error
    };
    // Several rows sit just outside a limit: 2147483648 is one above the largest 32-bit signed
    // value, -1 and 256 enclose the range 0 to 255 of an 8-bit unsigned field, and 1e300 is too
    // large for a float. Errors inside lists and records start with the place within the value,
    // such as "[1].soundVolum".
    const Case cases[] = {
        {"flag", "1", "expected true or false, got a number"},
        {"count", "1.5", "expected an integer"},
        {"count", "\"3\"", "expected an integer, got a text"},
        {"count", "2147483648", "out of range"},
        {"small", "-1", "out of range"},
        {"small", "256", "out of range"},
        {"speed", "true", "expected a number"},
        {"speed", "1e300", "out of range"},
        {"label", "null", "expected a text, got null"},
        {"pos", "[1, 2]", "list of 3 numbers"},
        {"pos", "[1, \"2\", 3]", "list of 3 numbers"},
        {"rot", "[0, 0, 0, 0]", "zero length"},
        {"rot", "{}", "Euler degrees"},
        {"tint", "\"#12345\"", "expected a colour"},
        {"tint", "\"#GG0000\"", "expected a colour"},
        {"mode", "\"Run\"", "\"Run\" is not a value of Mode (Walk, Swim, Fly)"},
        {"mode", "2", "2 is not a value of Mode"},
        {"target", "\"Canvas/Nope\"", "no object at path \"Canvas/Nope\""},
        {"target", "{\"path\": \"Canvas\", \"component\": \"ReflCounter\"}", "names no component"},
        {"target", "{\"template\": \"t.json\"}", "no templates here"},
        {"target", "{\"paht\": \"Canvas\"}", "unknown key \"paht\""},
        {"target", "42", "expected a reference"},
        {"counter", "\"Canvas\"", "object \"Canvas\" has no component ReflCounter"},
        {"anyComponent", "{\"path\": \"ReflCounter\", \"component\": \"ReflProbe\"}", "has no component ReflProbe"},
        {"numbers", "[1, \"x\"]", "[1]: expected an integer, got a text"},
        {"numbers", "{}", "expected a list, got an object"},
        {"sounds", "[{\"soundName\": \"a\"}, {\"soundVolum\": 1}]", "[1].soundVolum: unknown field of Sound"},
        {"sounds", "[{\"soundVolume\": \"loud\"}]", "[0].soundVolume: expected a number, got a text"},
        {"sounds", "[{\"owner\": \"Nowhere\"}]", "[0].owner: no object at path \"Nowhere\""},
        {"clip", "\"missing.wav\"", "clip \"missing.wav\": file not found"},
        {"clip", "3", "expected a text"},
        {"onHit", "{}", "expected a list of calls"},
    };
    for (const Case& c : cases) {
        auto r = Read(c.field, c.json);
        // An ASSERT, because the next line needs an error to read. The message check is an EXPECT,
        // so a wrong text in one row does not hide the rows after it.
        ASSERT_FALSE(r.ok()) << c.field << " = " << c.json;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos)
            << c.field << " = " << c.json << ": " << r.error().message;
    }
}

TEST_F(ReflectTest, FailedListReadLeavesTheFieldAsItWas) {
    probe->numbers = {7};
    // The first two elements are valid and only the third fails. A reader that filled the field in
    // place would leave 1 and 2 in it; the check wants the old list {7} back whole.
    EXPECT_FALSE(Read("numbers", "[1, 2, false]").ok());
    EXPECT_EQ(probe->numbers, (std::vector<int>{7}));
}

TEST_F(ReflectTest, CopyFieldsCopiesReflectedStateAndRemapMovesInsideReferences) {
    ASSERT_TRUE(Read("label", "\"copied\"").ok());
    ASSERT_TRUE(Read("target", "\"Canvas/Text\"").ok());
    ASSERT_TRUE(Read("counter", "\"ReflCounter\"").ok());
    ASSERT_TRUE(Read("sounds", "[{\"soundName\": \"a\", \"owner\": \"Canvas/Text\"}]").ok());
    ASSERT_TRUE(Read("targets", "[\"Canvas/Text\", \"ReflProbe\"]").ok());
    ASSERT_TRUE(
        Read("onHit", R"([{"target": "ReflCounter", "component": "ReflCounter", "method": "Increment"}])").ok());
    // Set to something other than its default, so that the 0 in the copy shows that an unreflected
    // member was not copied.
    probe->scratch = 9;
    // This handler is added by code, while the one read from JSON above is a persistent call. The
    // copy is expected to take over only the persistent one.
    probe->onHit.AddListener([] {});

    Object* copyObject = scene.CreateObject("Copy");
    auto made = ReflProbe::StaticType().create();
    // AddComponent takes over ownership and hands back the attached component. The cast is valid
    // because the ReflProbe type's create makes a ReflProbe.
    ReflProbe& copy = static_cast<ReflProbe&>(*copyObject->AddComponent(std::move(made)));
    ReflProbe::StaticType().CopyFields(copy, *probe);
    EXPECT_EQ(copy.label, "copied");
    EXPECT_EQ(copy.scratch, 0);
    // CopyFields takes references as they are, so the copy still points at the original text until
    // RemapRefs runs.
    EXPECT_EQ(copy.target.Get(), text);
    EXPECT_EQ(copy.onHit.PersistentCalls().size(), 1u);
    EXPECT_EQ(copy.onHit.ListenerCount(), 0u);  // code-added handlers stay with the original

    // Pretend the probe object and the text were copied together: references to them move.
    struct Map : RefRemapper {
        Object* from = nullptr;
        Object* to = nullptr;
        // Only from is exchanged. Every other object, the probe's own included, and every
        // component comes back unchanged.
        Object* MapObject(Object* o) const override { return o == from ? to : o; }
        Component* MapComponent(Component* c) const override { return c; }
    } map;
    Object* textCopy = scene.CreateObject("TextCopy");
    map.from = text;
    map.to = textCopy;
    // The remap has to reach handles at each depth: a plain field, the owner inside a list of
    // records, and the elements of a list of handles.
    ReflProbe::StaticType().RemapRefs(copy, map);
    EXPECT_EQ(copy.target.Get(), textCopy);
    EXPECT_EQ(copy.sounds[0].owner.Get(), textCopy);
    EXPECT_EQ(copy.targets[0].Get(), textCopy);
    EXPECT_EQ(copy.targets[1].Get(), probeObject);
    EXPECT_EQ(copy.counter.Get(), counterComponent);  // outside the copy: unchanged
    EXPECT_EQ(probe->target.Get(), text);             // the original is untouched
}

TEST_F(ReflectTest, MethodsAreCalledByNameWithTheirArgument) {
    const TypeInfo& type = ReflProbe::StaticType();
    type.FindMethod("Hit")->Invoke(*probe);
    // One argument object serves all the calls. Each method reads only the member for its own
    // kind, so values left from earlier calls do no harm.
    MethodArg arg;
    arg.s = "go";
    type.FindMethod("SetLabel")->invoke(*probe, arg);
    arg.i = 3;
    type.FindMethod("Add")->invoke(*probe, arg);
    arg.f = 0.5;
    type.FindMethod("Scale")->invoke(*probe, arg);
    arg.b = true;
    type.FindMethod("Toggle")->invoke(*probe, arg);
    arg.object = text;
    type.FindMethod("Pick")->invoke(*probe, arg);
    // The float is printed by std::to_string, which writes six decimals, hence 0.500000.
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"Hit", "SetLabel:go", "Add:3", "Scale:0.500000", "Toggle:1", "Pick:Text"}));
}

TEST_F(ReflectTest, DelayedCallByReflectedName) {
    // With a delay of 0 the call is due in the next frame without any time having to pass. A count
    // of 1 also shows that it ran just once.
    counterObject->GetComponent<ReflCounter>()->CallLater("Increment", 0.0);
    world.Frame();
    EXPECT_EQ(counterComponent->count, 1);
}

}  // namespace
}  // namespace echo::test
