/*
 * Draws the world's texts and sprites as textured quads in one instanced call, with their images
 * packed in one atlas page. Init must succeed before the first Draw, and both need the GL context
 * current. Draw turns each visible label into an item, drops decluttered labels that nearer ones
 * cover, sorts the rest from far to near, uploads the atlas rows that changed and then draws.
 * Blend and depth state are not set here, so the caller's apply.
 */
#include "platform/render/gl_label_pass.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/transform.h"
#include "platform/render/draw_batcher.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/label_layout.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render_registry.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/text_raster.h"

namespace echo {

namespace {

// Text is rasterised at this many pixels per line and scaled in the world.
constexpr int kTextPixels = 48;
// Mipmap levels below the page (far labels read them); more than the gutter allows would mix
// neighbours.
constexpr int kMipLevels = 3;

}  // namespace

// A label waiting to be sorted and drawn. It keeps the cell's id instead of texture coordinates,
// because adding later cells may still move the cell within the page.
struct GlLabelPass::Item {
    InstanceData instance;
    LabelCellId cell;
    float depth;
};

GlLabelPass::GlLabelPass(const GlApi& gl) : gl_(gl), program_(gl) {}

// Needs the GL context that Init used. The quad's vertex and index buffers belong to whoever
// passed them to Init and are not deleted here.
GlLabelPass::~GlLabelPass() {
    if (texture_) gl_.glDeleteTextures(1, &texture_);
    if (instanceBuffer_) gl_.glDeleteBuffers(1, &instanceBuffer_);
    if (vao_) gl_.glDeleteVertexArrays(1, &vao_);
}

// Returns before creating its own vertex array, buffer or texture when the program does not build.
// Attribute locations 0 and 2 read the shared quad, while 3 to 8 read one InstanceData per
// instance; they must match the inputs of the quad shader.
Result<void> GlLabelPass::Init(GLuint quadVertexBuffer, GLuint quadIndexBuffer, GLsizei quadIndexCount) {
    if (auto built = program_.Build(shaders::kQuadVertex, shaders::kQuadFragment); !built)
        return Error{"label program: " + built.error().message};
    indexCount_ = quadIndexCount;
    gl_.glGenVertexArrays(1, &vao_);
    gl_.glGenBuffers(1, &instanceBuffer_);
    gl_.glBindVertexArray(vao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, quadVertexBuffer);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl_.glEnableVertexAttribArray(2);
    gl_.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer);
    // Each attribute pointer remembers the array buffer bound when it is set, so this switch has
    // to come after the quad's attributes and before the instance ones.
    gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // A mat4 attribute takes four locations, one per column, so the model matrix fills 3 to 6. The
    // divisor of 1 advances it once per instance instead of once per vertex.
    for (int c = 0; c < 4; ++c) {
        gl_.glEnableVertexAttribArray(3 + c);
        gl_.glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(offsetof(InstanceData, model) + sizeof(glm::vec4) * c));
        gl_.glVertexAttribDivisor(3 + c, 1);
    }
    gl_.glEnableVertexAttribArray(7);
    gl_.glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(offsetof(InstanceData, color)));
    gl_.glVertexAttribDivisor(7, 1);
    gl_.glEnableVertexAttribArray(8);
    gl_.glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<void*>(offsetof(InstanceData, params)));
    gl_.glVertexAttribDivisor(8, 1);
    // Unbinding keeps later index buffer bindings by other code from changing this vertex array.
    gl_.glBindVertexArray(0);

    gl_.glGenTextures(1, &texture_);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_.Width(), atlas_.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     atlas_.Pixels().data());
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Without this limit the texture would need levels down to 1x1 to be complete, and
    // UploadChangedRows refreshes only these.
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kMipLevels);
    gl_.glGenerateMipmap(GL_TEXTURE_2D);
    return {};
}

// The "t:" prefix keeps a text apart from a picture of the same name. Rasterising happens only
// when the atlas does not hold the text yet.
LabelCellId GlLabelPass::TextCell(const std::string& text, std::uint64_t frame) {
    std::string key = "t:" + text;
    if (LabelCellId cell = atlas_.Find(key, frame); cell != kNoCell) return cell;
    return atlas_.Add(key, RasteriseText(text, kTextPixels), frame);
}

// Gives kNoCell for an unknown or empty picture, which Draw then skips. Version 3 of a picture
// named "flag" has the key "p:flag@3".
LabelCellId GlLabelPass::PictureCell(const std::string& name, std::uint64_t frame) {
    const Picture* p = PictureLibrary::Current().Find(name);
    if (!p || p->width <= 0) return kNoCell;
    // A replaced picture is a new key; the old cell goes when the page is next packed.
    std::string key = "p:" + name + "@" + std::to_string(p->version);
    if (LabelCellId cell = atlas_.Find(key, frame); cell != kNoCell) return cell;
    return atlas_.Add(key, *p, frame);
}

void GlLabelPass::UploadChangedRows() {
    const int width = atlas_.Width(), height = atlas_.Height();
    constexpr int kBlock = 1 << kMipLevels;  // base rows behind one row of the smallest level
    int from = atlas_.ChangedFrom(), to = atlas_.ChangedTo();
    if (from >= to) return;
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    atlas_.ClearChanged();
    // When the page's sides are not multiples of 8, the halved levels do not line up with whole
    // blocks of base rows, so the GPU rebuilds them all.
    if (width % kBlock != 0 || height % kBlock != 0) {
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, width, to - from, GL_RGBA, GL_UNSIGNED_BYTE,
                            atlas_.Pixels().data() + static_cast<std::size_t>(from) * width * 4);
        gl_.glGenerateMipmap(GL_TEXTURE_2D);
        return;
    }
    // Only the changed band's rows of every level, filtered here: regenerating the whole page's
    // levels on the GPU each time a new nameplate appears stalls that frame.
    from -= from % kBlock;
    // Both ends are widened to multiples of 8 so that the band halves evenly three times. Changed
    // rows 13 to 21 (end excluded) become 8 to 24: 16 base rows, then 8 rows from row 4, 4 from
    // row 2 and 2 from row 1. The outer remainder leaves an end that is already aligned where it
    // is.
    to = std::min(height, to + (kBlock - to % kBlock) % kBlock);
    const std::uint8_t* band = atlas_.Pixels().data() + static_cast<std::size_t>(from) * width * 4;
    gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, from, width, to - from, GL_RGBA, GL_UNSIGNED_BYTE, band);
    std::vector<std::uint8_t> level;
    for (int k = 1; k <= kMipLevels; ++k) {
        // Each level is filtered from the one before. From the second pass on, band points into
        // level, so it must be set again after the assignment replaces that storage.
        level = HalveRgba(band, width >> (k - 1), (to - from) >> (k - 1));
        band = level.data();
        gl_.glTexSubImage2D(GL_TEXTURE_2D, k, 0, from >> k, width >> k, (to - from) >> k, GL_RGBA, GL_UNSIGNED_BYTE,
                            band);
    }
}

std::size_t GlLabelPass::Draw(const RenderRegistry& registry, const LabelView& view, std::uint64_t frame) {
    std::vector<Item> items;
    // Width and height are in world units before the object's own scale. A label that faces the
    // camera takes the camera's rotation in place of its object's.
    auto place = [&](const Transform& t, bool faceCamera, float w, float h) {
        const glm::vec3 scale = t.LossyScale();
        glm::mat4 m = glm::translate(glm::mat4(1.0f), t.WorldPosition());
        m *= glm::mat4_cast(faceCamera ? view.cameraRotation : t.WorldRotation());
        return glm::scale(m, glm::vec3(w * scale.x, h * scale.y, 1.0f));
    };
    // Depth is measured along the view direction, not as straight distance, and serves only for
    // sorting. The params stay zero until the texture coordinates are known.
    auto itemOf = [&](const glm::mat4& m, const Color& c, float fade, LabelCellId cell) {
        InstanceData instance{m, {c.r, c.g, c.b, c.a * fade}, glm::vec4(0.0f)};
        return Item{instance, cell, glm::dot(glm::vec3(m[3]) - view.eye, view.forward)};
    };
    const glm::vec3 right = view.cameraRotation * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 up = view.cameraRotation * glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec2 screen(static_cast<float>(view.width), static_cast<float>(view.height));
    // Labels that may hide behind nearer ones wait until every one of them is placed.
    std::vector<Item> labels;
    std::vector<LabelRect> labelRects;
    for (const TextMesh* text : registry.texts) {
        if (!text->Enabled() || text->text.empty()) continue;
        const Transform& at = text->GetTransform();
        const float distance = glm::distance(at.WorldPosition(), view.eye);
        // Far labels are culled before their text is ever rasterised.
        const float fade = LabelFade(distance, text->fadeStart, text->fadeEnd, text->fadeNear);
        if (fade <= 0.0f) continue;
        const LabelCellId cell = TextCell(text->text, frame);
        if (cell == kNoCell) continue;
        const glm::ivec2 size = atlas_.Size(cell);
        // One line of text is text->size high, so a two-line cell 96 pixels high with size 0.5
        // becomes 1.0 high. The width follows the cell's shape.
        const float h = text->size * static_cast<float>(size.y) / kTextPixels;
        const float w = h * static_cast<float>(size.x) / static_cast<float>(size.y);
        const Item item = itemOf(place(at, text->faceCamera, w, h), text->color, fade, cell);
        LabelRect rect;
        const glm::vec3 scale = at.LossyScale();
        // A text that does not declutter, or that gets no screen rectangle, falls through to items
        // and can neither hide others nor be hidden.
        if (text->declutter &&
            ScreenRectOf(view.viewProj, at.WorldPosition(), right, up, w * scale.x, h * scale.y, screen, rect)) {
            // A nameplate: the nickname and the flag beside it (siblings) show or hide together.
            rect.distance = distance;
            rect.group = text->GetObject().Parent();
            labels.push_back(item);
            labelRects.push_back(rect);
            continue;
        }
        items.push_back(item);
    }
    for (const SpriteRenderer* sprite : registry.sprites) {
        if (!sprite->Enabled()) continue;
        const Transform& at = sprite->GetTransform();
        const float distance = glm::distance(at.WorldPosition(), view.eye);
        const float fade = LabelFade(distance, sprite->fadeStart, sprite->fadeEnd, sprite->fadeNear);
        if (fade <= 0.0f) continue;
        const LabelCellId cell = PictureCell(sprite->picture, frame);
        if (cell == kNoCell) continue;
        const glm::ivec2 size = atlas_.Size(cell);
        // A sprite's size is its height: a 64 by 32 picture with size 0.5 is drawn 1.0 wide.
        const float w = sprite->size * static_cast<float>(size.x) / static_cast<float>(size.y);
        const Item item = itemOf(place(at, sprite->faceCamera, w, sprite->size), sprite->color, fade, cell);
        LabelRect rect;
        const glm::vec3 scale = at.LossyScale();
        if (sprite->declutter && ScreenRectOf(view.viewProj, at.WorldPosition(), right, up, w * scale.x,
                                              sprite->size * scale.y, screen, rect)) {
            rect.distance = distance;
            rect.group = sprite->GetObject().Parent();
            labels.push_back(item);
            labelRects.push_back(rect);
            continue;
        }
        items.push_back(item);
    }
    // The labels and their rectangles were pushed in pairs, so index i means the same label in
    // both lists and in the result.
    const std::vector<bool> uncovered = UncoveredLabels(labelRects);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (uncovered[i]) items.push_back(labels[i]);
    if (items.empty()) return 0;
    // Far labels go first so that nearer ones blend over them. The stable sort keeps labels of
    // equal depth in the order they were collected, so they do not swap from frame to frame while
    // that order holds.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    // Every cell of this frame is placed now (a full page packs its cells again while they are
    // added), so their texture coordinates are final.
    std::vector<InstanceData> instances;
    instances.reserve(items.size());
    for (Item& item : items) {
        // The quad shader gets the cell's place in the atlas through params, which mesh instances
        // use for emission and pattern scale.
        item.instance.params = atlas_.Uv(item.cell);
        instances.push_back(item.instance);
    }
    UploadChangedRows();

    gl_.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // The buffer at least doubles when it grows, so a slowly rising label count seldom reallocates
    // it: from 10, a need of 11 gives 20 and a need of 50 gives 50.
    if (instances.size() > capacity_) {
        capacity_ = std::max<std::size_t>(instances.size(), capacity_ * 2);
        gl_.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(InstanceData)), nullptr,
                         GL_STREAM_DRAW);
    }
    gl_.glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                        instances.data());
    // Labels that keep their object's rotation can be seen from behind, so both sides are drawn.
    // Culling is switched on again below whatever it was before, and the vertex array stays bound
    // on return.
    gl_.glDisable(GL_CULL_FACE);
    program_.Use();
    program_.Set("uViewProj", view.viewProj);
    program_.Set("uCamera", view.eye);
    program_.Set("uFogColor", view.fogColor);
    program_.Set("uFog", view.fog);
    program_.Set("uTexture", 0);
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glBindVertexArray(vao_);
    gl_.glDrawElementsInstanced(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(instances.size()));
    gl_.glEnable(GL_CULL_FACE);
    return instances.size();
}

}  // namespace echo
