#pragma once
// The OpenGL 3.3 core renderer: sky, sun shadows, instanced lit meshes, confetti, 3D text and
// sprites, transparent meshes back to front, then the UI on top.

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "platform/base/result.h"
#include "platform/core/world.h"
#include "platform/image/png_writer.h"
#include "platform/render/draw_batcher.h"
#include "platform/render/gl_api.h"
#include "platform/render/renderer_stats.h"

namespace echo {

struct UiDrawList;

/// Fills list with the UI of world for a screen of width×height pixels.
using UiBuilder = std::function<void(World& world, int width, int height, UiDrawList& list)>;

/// Which passes a frame runs; everything on draws the game's picture.
struct RenderPasses {
    bool sky = true;
    bool shadows = true;
    bool lighting = true;  ///< off: flat instance colours (the plain baseline)
    bool extras = true;    ///< text, sprites and confetti
    bool ui = true;
};

/// Draws a world with OpenGL into the current context's default framebuffer. Create after the
/// context is current; destroy before the context goes. Main thread only.
class GlRenderer final : public Renderer {
public:
    /// Compiles the programs and makes the meshes; an error naming what failed.
    static Result<std::unique_ptr<GlRenderer>> Create(const GlApi& gl);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Draws world's frame (called by the frame loop after OnLateFrame).
    void Render(World& world) override;

    /// The drawable's size in pixels (the window's, times the display's scale).
    void SetDrawableSize(glm::ivec2 pixels) { drawable_ = pixels; }
    /// The drawable's size in pixels.
    glm::ivec2 DrawableSize() const { return drawable_; }
    /// Sets what builds the UI each frame (nullptr: no UI).
    void SetUiBuilder(UiBuilder builder) { uiBuilder_ = std::move(builder); }
    /// Chooses the passes of the following frames.
    void SetPasses(const RenderPasses& passes) { passes_ = passes; }
    /// Counts of the last frame.
    const RendererStats& Stats() const { return stats_; }
    /// Reads the last drawn frame from the back buffer (call before the swap), rows top-down,
    /// opaque.
    RgbaImage ReadFrame() const;

private:
    struct Impl;
    explicit GlRenderer(const GlApi& gl);
    const GlApi& gl_;
    std::unique_ptr<Impl> impl_;
    glm::ivec2 drawable_{1280, 720};
    UiBuilder uiBuilder_;
    RenderPasses passes_;
    RendererStats stats_;
};

}  // namespace echo
