#pragma once
// Texts and sprites standing in the world (nameplates, flags) in one instanced draw: every label
// is a cell of one atlas texture, so a crowd's labels cost one draw call and one texture however
// many there are. Labels fade and are culled by distance, and a label that would cover a nearer
// one hides.

#include <cstddef>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/base/result.h"
#include "platform/render/gl_api.h"
#include "platform/render/gl_program.h"
#include "platform/render/label_atlas.h"

namespace echo {

class RenderRegistry;

/// The camera and fog a frame's labels are drawn with.
struct LabelView {
    glm::mat4 viewProj{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::quat cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int width = 1, height = 1;
    glm::vec3 fogColor{1.0f};
    glm::vec2 fog{40.0f, 220.0f};
};

/// Draws the world's labels. Create and use with the context current; main thread only.
class GlLabelPass {
public:
    explicit GlLabelPass(const GlApi& gl);
    ~GlLabelPass();
    GlLabelPass(const GlLabelPass&) = delete;
    GlLabelPass& operator=(const GlLabelPass&) = delete;

    /// Compiles the program and makes the atlas texture over the quad mesh's buffers (kept by
    /// the caller); an error naming what failed.
    Result<void> Init(GLuint quadVertexBuffer, GLuint quadIndexBuffer, GLsizei quadIndexCount);
    /// Draws registry's texts and sprites far to near with blending on and depth writes off (all
    /// in one draw call); returns how many were drawn.
    std::size_t Draw(const RenderRegistry& registry, const LabelView& view, std::uint64_t frame);
    /// The atlas the labels live in.
    const LabelAtlas& Atlas() const { return atlas_; }

private:
    struct Item;
    LabelCellId TextCell(const std::string& text, std::uint64_t frame);
    LabelCellId PictureCell(const std::string& name, std::uint64_t frame);
    void UploadChangedRows();

    const GlApi& gl_;
    GlProgram program_;
    LabelAtlas atlas_;
    GLuint texture_ = 0;
    GLuint vao_ = 0;
    GLuint instanceBuffer_ = 0;
    std::size_t capacity_ = 0;
    GLsizei indexCount_ = 0;
};

}  // namespace echo
