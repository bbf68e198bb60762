/*
 * Opens a window, creates an OpenGL renderer on its context, gives that renderer the code that
 * lays out the UI, and lends it to the world as a raw pointer. The view owns both window and
 * renderer, so the destructor has to take the pointer back before either goes.
 */
#include "game/main/game_view.h"

#include "game/main/world_images.h"
#include "platform/base/log.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_draw_list.h"

namespace echo::game {

Result<std::unique_ptr<GameView>> GameView::Open(const RunnerOptions& options, World& world, bool vsync) {
    std::unique_ptr<GameView> view(new GameView());
    WindowOptions windowOptions;
    windowOptions.size = {options.width, options.height};
    windowOptions.vsync = vsync;
    auto window = Window::Open(windowOptions);
    if (!window) return window.error();
    view->window_ = std::move(*window);
    auto renderer = GlRenderer::Create(view->window_->Gl());
    if (!renderer) return Error{"renderer: " + renderer.error().message};
    view->renderer_ = std::move(*renderer);
    view->renderer_->SetUiBuilder([](World& w, int width, int height, UiDrawList& list) {
        // There may be no drawing camera; the UI is then still built, only without images placed
        // in the world.
        const Camera* camera = DrawingCamera(w);
        BuildUiDrawList(w, width, height, list,
                        camera ? ProjectWorldImages(w, *camera, width, height) : std::vector<UiWorldImage>{});
    });
    LogInfo("echorun: drawing with " + view->window_->GlRendererName());
    view->world_ = &world;
    view->SyncDrawableSize();
    world.SetRenderer(view->renderer_.get());
    return view;
}

GameView::~GameView() {
    // world_ is still null when Open failed early, and a renderer plugged in by someone else since
    // then stays.
    if (world_ && world_->GetRenderer() == renderer_.get()) world_->SetRenderer(nullptr);
    // The renderer was made from the window's OpenGL functions, so it goes first.
    renderer_.reset();
    window_.reset();
}

glm::ivec2 GameView::SyncDrawableSize() {
    const glm::ivec2 size = window_->DrawableSize();
    renderer_->SetDrawableSize(size);
    return size;
}

RgbaImage GameView::Capture() {
    SyncDrawableSize();
    renderer_->Render(*world_);
    RgbaImage image = renderer_->ReadFrame();
    window_->Present();
    return image;
}

}  // namespace echo::game
