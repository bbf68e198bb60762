// The GL renderer on a real context (the offscreen driver in CI): a lit box where the camera
// looks, the horizon colour with nothing to draw, the UI pass's batches and scissors, a crowd's
// labels in one draw and a see-through body.

#include "platform/render/gl_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/world.h"
#include "platform/image/ui_draw_data.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/window.h"

namespace echo {
namespace {

// Renders small worlds into a real window and checks the pixels and the draw statistics. SetUp
// opens the window, builds the renderer on its GL functions and gives it the drawable size; each
// test then fills the world, calls Render and only afterwards reads the frame or the statistics.
// Colours are compared by margins or by which channel is stronger, since lighting and sky shading
// move the exact values. Where no context can be opened the tests are skipped, while a renderer
// that fails to build on a working context is a failure.
class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions options;
        options.size = {160, 120};
        options.vsync = false;
        auto opened = Window::Open(options);
        // Skipping here returns from SetUp and keeps the test body from running, so no test meets
        // a null window or renderer. TearDown still runs, and resetting empty pointers does
        // nothing.
        if (!opened) GTEST_SKIP() << "no OpenGL context: " << opened.error().message;
        window = std::move(*opened);
        auto made = GlRenderer::Create(window->Gl());
        ASSERT_TRUE(made.ok()) << made.error().message;
        renderer = std::move(*made);
        renderer->SetDrawableSize(window->DrawableSize());
    }
    void TearDown() override {
        // The renderer goes first because it was created on the window's GL context, which has to
        // exist while GL objects are released.
        renderer.reset();
        window.reset();
    }
    const std::uint8_t* Centre(const RgbaImage& image) { return image.At(image.width / 2, image.height / 2); }

    std::unique_ptr<Window> window;
    std::unique_ptr<GlRenderer> renderer;
    World world;
};

TEST_F(GlRendererTest, DrawsTheBoxInFrontOfTheCameraOverTheSky) {
    Object* cam = world.CreateObject("Camera");
    cam->AddComponent<Camera>();
    // An unrotated camera looks along +Z, so from z = -3 it faces the box, which stays at the
    // origin.
    cam->GetTransform().SetLocalPosition({0, 0, -3});
    Object* box = world.CreateObject("Box");
    auto* mesh = box->AddComponent<MeshRenderer>();
    mesh->color = {0.9f, 0.1f, 0.1f, 1.0f};
    renderer->Render(world);
    const RgbaImage image = renderer->ReadFrame();
    ASSERT_EQ(image.width, window->DrawableSize().x);
    const std::uint8_t* centre = Centre(image);
    EXPECT_GT(centre[0], centre[1] + 60) << "red box in the middle";
    const std::uint8_t* corner = image.At(2, 2);
    EXPECT_GT(corner[2], corner[0]) << "sky blue in the corner";
    EXPECT_GT(renderer->Stats().instances, 0u);
}

TEST_F(GlRendererTest, WithoutACameraClearsToTheHorizonAndStillDrawsTheUi) {
    // One opaque green pixel. The batch keeps its address and the builder captures it by
    // reference, so it has to live until Render has returned.
    UiTexture texture{7, 1, 1, 1, {0, 255, 0, 255}};
    renderer->SetUiBuilder([&](World&, int width, int height, UiDrawList& list) {
        // Starts from an empty list, so nothing from an earlier build can remain beside the quad.
        list = {};
        list.width = width;
        list.height = height;
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        // Each vertex is position, texture coordinate and colour. White vertex colours leave the
        // green texel unaltered, which the exact 255 below depends on.
        list.vertices = {{0, 0, 0, 0, 255, 255, 255, 255},
                         {w, 0, 1, 0, 255, 255, 255, 255},
                         {w, h, 1, 1, 255, 255, 255, 255},
                         {0, h, 0, 1, 255, 255, 255, 255}};
        list.indices = {0, 1, 2, 0, 2, 3};
        // A full-screen green quad clipped to the left half.
        list.batches = {{&texture, 0, 6, 0, 0, width / 2, height}};
    });
    renderer->Render(world);
    const RgbaImage image = renderer->ReadFrame();
    // The two samples sit well to either side of the cut: in a picture 160 wide the scissor ends
    // at 80 and they are taken at 40 and 120.
    const std::uint8_t* left = image.At(image.width / 4, image.height / 2);
    const std::uint8_t* right = image.At(image.width * 3 / 4, image.height / 2);
    EXPECT_EQ(left[1], 255);
    EXPECT_LT(left[0], 10);
    EXPECT_GT(right[2], 200) << "horizon colour outside the scissor";
    EXPECT_GT(right[0], 150);
    EXPECT_EQ(renderer->Stats().uiBatches, 1u);
}

TEST_F(GlRendererTest, ACrowdOfNameplatesAndFlagsIsOneDraw) {
    Object* cam = world.CreateObject("Camera");
    cam->AddComponent<Camera>();
    cam->GetTransform().SetLocalPosition({0, 0, -6});
    // A first frame without labels gives the number of draws the scene needs by itself, so the
    // later check counts only what the labels add.
    renderer->Render(world);
    const std::size_t withoutLabels = renderer->Stats().drawCalls;
    // Forty distinct names and forty flags across the view, as a crowd of ghosts shows them.
    for (int k = 0; k < 40; ++k) {
        // Lays the labels out in 8 columns and 5 rows around the view's centre: k = 13 gives
        // column 5 and row 1, so x = 1.5 and y = -1.
        const float x = static_cast<float>(k % 8) - 3.5f, y = static_cast<float>(k / 8) - 2.0f;
        Object* plate = world.CreateObject("Name" + std::to_string(k));
        plate->GetTransform().SetLocalPosition({x, y, 0});
        auto* text = plate->AddComponent<TextMesh>();
        text->text = "Runner" + std::to_string(k);
        text->color = {1, 1, 1, 1};
        Object* flag = world.CreateObject("Flag" + std::to_string(k));
        flag->GetTransform().SetLocalPosition({x, y - 0.3f, 0});
        auto* sprite = flag->AddComponent<SpriteRenderer>();
        sprite->picture = "white";
        sprite->size = 0.2f;
    }
    renderer->Render(world);
    // Forty names and forty flags make 80 labels, and text and pictures together may add just one
    // draw. A draw per label, or one for each kind, would fail the next check.
    EXPECT_EQ(renderer->Stats().labels, 80u);
    EXPECT_EQ(renderer->Stats().drawCalls, withoutLabels + 1);
    // The letters show: white pixels over the horizon's light blue.
    const RgbaImage image = renderer->ReadFrame();
    int white = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (const std::uint8_t* p = image.At(x, y); p[0] > 240 && p[1] > 240 && p[2] > 240) ++white;
    EXPECT_GT(white, 200);
}

TEST_F(GlRendererTest, ASeeThroughBoxShowsTheSkyBehindIt) {
    Object* cam = world.CreateObject("Camera");
    cam->AddComponent<Camera>();
    cam->GetTransform().SetLocalPosition({0, 0, -3});
    Object* box = world.CreateObject("Ghost");
    auto* mesh = box->AddComponent<MeshRenderer>();
    // Alpha 0.5 is what makes the box see-through; its colour is otherwise that of the solid box
    // test.
    mesh->color = {0.9f, 0.1f, 0.1f, 0.5f};
    mesh->castShadows = false;
    renderer->Render(world);
    const RgbaImage image = renderer->ReadFrame();
    const std::uint8_t* centre = Centre(image);
    EXPECT_GT(centre[0], centre[2]) << "red in front";
    // The box's own blue is just 0.1, so this much blue is taken as the background blended in
    // behind it.
    EXPECT_GT(centre[2], 60) << "the sky's blue through it";
}

}  // namespace
}  // namespace echo
