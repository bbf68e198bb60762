// A ghost's look: the normal ghost material from the start, the ghost material while the player
// overlaps it, each part keeping its own colour under the tint.

#include "game/ghost/ghost_vfx.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "tests/game/ghost/ghost_playback_world.h"

namespace echo::game::test {
namespace {

// One ghost with three models: a shown body with a red shirt, a switched-off body with a blue
// skirt, and an object with no renderer, which the component has to tolerate. The colours are set
// before the frame at the end of the constructor, because that is where the tint is first mixed
// into them.
class GhostVfxTest : public GhostWorld {
protected:
    GhostVfxTest() {
        Object* ghost = scene->CreateObject("Ghost");
        body = scene->CreateObject("Body", ghost);
        shirt = scene->CreateObject("Shirt", body)->AddComponent<MeshRenderer>();
        shirt->color = Color{1.0f, 0.0f, 0.0f, 1.0f};
        Object* hidden = scene->CreateObject("OtherBody", ghost);
        hidden->SetActive(false);
        other = scene->CreateObject("Skirt", hidden)->AddComponent<MeshRenderer>();
        other->color = Color{0.0f, 0.0f, 1.0f, 1.0f};
        Object* bare = scene->CreateObject("NoRenderer", ghost);
        vfx = ghost->AddComponent<GhostVfx>();
        vfx->ghostModels = {Ref<Object>(body), Ref<Object>(bare), Ref<Object>(hidden)};
        // The tint's fourth number is how strongly it replaces a part's own colour, and the value
        // after the tint is the resulting opacity. Here half green is mixed in at opacity 0.6; the
        // ghost material below has strength 0, so it leaves the colour alone and changes only
        // opacity and glow.
        vfx->pbrMat = GhostMaterial{{0.0f, 1.0f, 0.0f, 0.5f}, 0.6f, 0.2f, false};
        vfx->ghostMat = GhostMaterial{{1.0f, 1.0f, 1.0f, 0.0f}, 0.25f, 0.4f, false};
        player = scene->CreateObject("Player");
        player->SetTag("Player");
        stranger = scene->CreateObject("Crate");
        // One frame lets the component start, so every test begins with the normal material
        // already applied.
        world.Frame();
    }

    Object* body = nullptr;
    MeshRenderer* shirt = nullptr;
    MeshRenderer* other = nullptr;
    GhostVfx* vfx = nullptr;
    Object* player = nullptr;
    Object* stranger = nullptr;
};

TEST_F(GhostVfxTest, StartsInTheNormalMaterialTintingEachPartsOwnColour) {
    // Half of red (1, 0, 0) plus half of green (0, 1, 0) is (0.5, 0.5, 0), with the material's
    // opacity 0.6.
    EXPECT_EQ(shirt->color, (Color{0.5f, 0.5f, 0.0f, 0.6f}));
    EXPECT_FLOAT_EQ(shirt->emission, 0.2f);
    EXPECT_FALSE(shirt->castShadows);
    EXPECT_EQ(other->color, (Color{0.0f, 0.5f, 0.5f, 0.6f})) << "the hidden body looks the same";
}

TEST_F(GhostVfxTest, PlayerOverlapSwapsToTheGhostMaterialAndBack) {
    // The trigger callbacks are called directly, so these tests need no colliders or movement.
    vfx->OnTriggerEnter(*player);
    EXPECT_TRUE(vfx->PlayerInside());
    EXPECT_EQ(shirt->color, (Color{1.0f, 0.0f, 0.0f, 0.25f}));
    EXPECT_FLOAT_EQ(shirt->emission, 0.4f);
    vfx->OnTriggerLeave(*player);
    // The tint is mixed from the part's original colour again. Mixing it into the current one
    // would drift further with each overlap.
    EXPECT_EQ(shirt->color, (Color{0.5f, 0.5f, 0.0f, 0.6f}));
}

TEST_F(GhostVfxTest, OtherCollidersChangeNothing) {
    vfx->OnTriggerEnter(*stranger);
    EXPECT_FALSE(vfx->PlayerInside());
    EXPECT_EQ(shirt->color, (Color{0.5f, 0.5f, 0.0f, 0.6f}));
    vfx->OnTriggerEnter(*player);
    // The crate leaves while the player is still inside; the ghost look must stay, so a leave
    // counts only for the player.
    vfx->OnTriggerLeave(*stranger);
    EXPECT_EQ(shirt->color.a, 0.25f);
}

// The standing figure a far ghost is drawn as, or null before it is first that far.
MeshRenderer* FigureOf(Object& ghost) {
    // The figure is recognised by its mesh name alone. It must be found while switched off too, as
    // the distance test expects it to remain, disabled, once the ghost is near again.
    for (MeshRenderer* r : ghost.GetComponentsInChildren<MeshRenderer>(true))
        if (r->mesh == "figure_low") return r;
    return nullptr;
}

TEST_F(GhostVfxTest, FartherFromTheCameraTheBodyTakesCoarseShapesDropsItsSmallestPartsThenIsOneFigure) {
    Object* ghost = scene->CreateObject("FarGhost");
    Object* model = scene->CreateObject("Body", ghost);
    MeshRenderer* limb = scene->CreateObject("Arm", model)->AddComponent<MeshRenderer>();
    limb->mesh = "capsule";
    MeshRenderer* eye = scene->CreateObject("Eye", model)->AddComponent<MeshRenderer>();
    eye->mesh = "sphere";
    // A few centimetres across, which makes the eye one of the parts dropped beyond detailDistance
    // while the full-size arm stays.
    eye->GetObject().GetTransform().SetLocalScale({0.04f, 0.05f, 0.03f});
    GhostVfx* far = ghost->AddComponent<GhostVfx>();
    far->ghostModels = {Ref<Object>(model)};
    // The limits 8, 14 and 30 put the distances 5, 11, 20 and 40 in four separate bands. A
    // crowdSize of 0 lets the ghost become a figure however few ghosts there are.
    far->lowDetailDistance = 8.0f;
    far->detailDistance = 14.0f;
    far->crowdDistance = 30.0f;
    far->crowdSize = 0;
    ghost->GetTransform().SetLocalPosition({100.0f, 0.0f, 0.0f});
    Object* camera = scene->CreateObject("Camera");
    camera->AddComponent<Camera>();
    // The rows move away and then come back, so the last two check that hidden parts and the fine
    // mesh return. At 40 the arm keeps its coarse mesh although it is not drawn.
    struct Case {
        float distance;
        const char* limbMesh;
        bool eyeShown;
        bool limbShown;
        bool figureShown;
    } cases[] = {
        {5.0f, "capsule", true, true, false},       {11.0f, "capsule_low", true, true, false},
        {20.0f, "capsule_low", false, true, false}, {40.0f, "capsule_low", false, false, true},
        {20.0f, "capsule_low", false, true, false}, {5.0f, "capsule", true, true, false},
    };
    // Remembers whether any row so far was far enough, since the figure is made at that moment and
    // kept afterwards.
    bool beenFar = false;
    for (const Case& c : cases) {
        // The body's middle is a metre above the ghost's feet.
        camera->GetTransform().SetLocalPosition({100.0f, 1.0f, -c.distance});
        // Allows 40 frames for the change, so the test does not depend on the exact frame in which
        // detail is updated.
        for (int k = 0; k < 40; ++k) world.Frame();
        EXPECT_EQ(limb->mesh, c.limbMesh) << c.distance;
        EXPECT_EQ(eye->Enabled(), c.eyeShown) << c.distance;
        EXPECT_EQ(limb->Enabled(), c.limbShown) << c.distance;
        EXPECT_EQ(far->AsFigure(), c.figureShown) << c.distance;
        beenFar = beenFar || c.figureShown;
        MeshRenderer* figure = FigureOf(*ghost);
        EXPECT_EQ(figure != nullptr, beenFar) << "made the first time the ghost is that far: " << c.distance;
        if (figure) {
            EXPECT_EQ(figure->Enabled(), c.figureShown) << c.distance;
        }
    }
    // Sight lines pass through a ghost: its look is its own.
    EXPECT_FALSE(limb->blocksSight);
    ASSERT_NE(FigureOf(*ghost), nullptr);
    EXPECT_FALSE(FigureOf(*ghost)->blocksSight);
}

TEST_F(GhostVfxTest, TheFarFigureWearsTheShownBodysMeanColourUnderTheSameLook) {
    vfx->crowdSize = 0;
    Object* camera = scene->CreateObject("Camera");
    camera->AddComponent<Camera>();
    // The fixture leaves crowdDistance at its default, so the 60 metres used here must stay beyond
    // it.
    camera->GetTransform().SetLocalPosition({0.0f, 1.0f, -60.0f});
    for (int k = 0; k < 40; ++k) world.Frame();
    ASSERT_TRUE(vfx->AsFigure());
    MeshRenderer* figure = FigureOf(vfx->GetObject());
    ASSERT_NE(figure, nullptr);
    EXPECT_FALSE(shirt->Enabled());
    // The shown body is the red shirt (the blue skirt's is switched off), under the green tint.
    EXPECT_EQ(figure->color, (Color{0.5f, 0.5f, 0.0f, 0.6f}));
    EXPECT_FLOAT_EQ(figure->emission, 0.2f);
    EXPECT_FALSE(figure->castShadows);
    vfx->OnTriggerEnter(*player);
    // The figure follows a change of look like any part: the ghost material adds no tint, so the
    // mean colour is plain red.
    EXPECT_EQ(figure->color, (Color{1.0f, 0.0f, 0.0f, 0.25f}));
    // Standing on the ghost's feet, 1.8 m tall.
    EXPECT_NEAR(figure->GetTransform().WorldPosition().y, 0.9f, 1e-5f);
    // A centre at 0.9 with a height scale of 1.8 puts the lower end at 0, given a mesh one unit
    // tall and centred on its origin.
    EXPECT_NEAR(figure->GetTransform().LossyScale().y, 1.8f, 1e-5f);
}

// The figure does not run: a usual race's few ghosts keep their running bodies however far they
// are, and only a crowd turns its far ghosts into figures (and back when it thins out).
TEST_F(GhostVfxTest, OnlyACrowdsFarGhostsAreFigures) {
    // The crowd begins at exactly this number: one ghost is too few, the fixture's ghost plus the
    // two added below make three and are enough.
    vfx->crowdSize = 3;
    Object* camera = scene->CreateObject("Camera");
    camera->AddComponent<Camera>();
    camera->GetTransform().SetLocalPosition({0.0f, 1.0f, -60.0f});
    for (int k = 0; k < 40; ++k) world.Frame();
    EXPECT_FALSE(vfx->AsFigure()) << "one ghost on the course";
    EXPECT_TRUE(shirt->Enabled());
    std::vector<Object*> others;
    for (int i = 0; i < 2; ++i) {
        others.push_back(scene->CreateObject("Other"));
        // These ghosts have no models at all and still count towards the crowd.
        others.back()->AddComponent<GhostVfx>();
    }
    for (int k = 0; k < 40; ++k) world.Frame();
    EXPECT_TRUE(vfx->AsFigure()) << "three ghosts on the course";
    EXPECT_FALSE(shirt->Enabled());
    // Switching a ghost off takes it out of the count without destroying it, and the running body
    // must then come back.
    others.back()->SetActive(false);
    for (int k = 0; k < 40; ++k) world.Frame();
    EXPECT_FALSE(vfx->AsFigure()) << "two again";
    EXPECT_TRUE(shirt->Enabled());
}

TEST(GhostVfxFade, AGhostFadesOutWithinTwoMetresOfTheCamera) {
    struct Case {
        float distance, fade;
    };
    // The fade is linear from a third of the fade distance up to the whole of it. For 2 m it is 0
    // up to 2/3 and 1 from 2 onwards, and 4/3 lies half-way, giving 0.5.
    for (const Case& c : {Case{5, 1}, Case{2, 1}, Case{4.0f / 3.0f, 0.5f}, Case{2.0f / 3.0f, 0}, Case{0.1f, 0}}) {
        EXPECT_NEAR(GhostVfx::CameraFade(c.distance, 2.0f), c.fade, 1e-5f) << c.distance;
    }
    EXPECT_EQ(GhostVfx::CameraFade(0.0f, 0.0f), 1.0f);  // no fade distance: never fades
}

}  // namespace
}  // namespace echo::game::test
