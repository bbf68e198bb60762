/*
 * Draws a world's frame with OpenGL from what its RenderRegistry lists. Init builds the programs,
 * mesh buffers, shadow map and UI buffers once; Render then gathers lights and camera into a
 * FrameView and hands it to the passes: shadows, opaque, sky, particles, transparent, labels, UI.
 * The passes lean on each other's GL state: ShadowPass sets depth, culling and blending for those
 * after it, and the program OpaquePass returns must be current when the particle and transparent
 * passes begin. Instances reach the GPU through static batches, uploaded on change, or per-mesh
 * stream buffers refilled before a draw.
 */
#include "platform/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/base/log.h"
#include "platform/core/transform.h"
#include "platform/image/ui_draw_data.h"
#include "platform/render/camera.h"
#include "platform/render/gl_label_pass.h"
#include "platform/render/gl_program.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/label_layout.h"
#include "platform/render/light.h"
#include "platform/render/mesh_data.h"
#include "platform/render/particle_burst.h"
#include "platform/render/render_registry.h"
#include "platform/render/sky_settings.h"

namespace echo {

namespace {

// 1024² keeps the depth pass cheap in software GL; four filtered taps hide the coarser texels.
constexpr int kShadowMapSize = 1024;
// Half the width of the square the sun's shadow map covers around the camera's focus, in metres.
constexpr float kShadowRadius = 28.0f;

glm::vec3 Rgb(const Color& c) {
    return {c.r, c.g, c.b};
}

// The shared geometry of one MeshKind. Indices are 32-bit, which is why the instanced draws pass
// GL_UNSIGNED_INT.
struct GpuMesh {
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizei indexCount = 0;
};

// A UI texture on the GPU. An id of 0 means not created yet; version, width and height describe
// the last upload, and UiPass compares them with the source picture to decide whether to upload
// again.
struct GpuTexture {
    GLuint id = 0;
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
    std::uint64_t lastUsed = 0;
};

// An instanced draw: a vertex array over one mesh and one instance buffer.
struct InstanceBatch {
    // Plain GL names without a destructor: copying a batch copies the names, so whoever drops the
    // last copy has to delete them, as UpdateStaticBatches and Destroy do.
    GLuint vao = 0;
    GLuint instanceBuffer = 0;
    std::size_t capacity = 0;  // instances the buffer holds
};

// Scene light and sky with the built-in defaults for what the scene leaves out.
struct FrameLighting {
    // The direction the light travels, so a negative y shines downwards.
    glm::vec3 sunDirection = glm::normalize(glm::vec3(0.38f, -0.78f, 0.5f));
    glm::vec3 sunColor{0.88f, 0.80f, 0.68f};
    glm::vec3 ambient{0.60f, 0.66f, 0.78f};
    bool shadows = true;
    glm::vec3 zenith{0.30f, 0.56f, 0.92f};
    glm::vec3 horizon{0.80f, 0.89f, 0.98f};
    glm::vec3 ground{0.70f, 0.78f, 0.86f};
    // Start and end distance of the fog; LightingOf keeps the end above the start.
    glm::vec2 fog{40.0f, 220.0f};
};

/// What the passes of one frame share: the camera, the lights, the screen and the counters.
struct FrameView {
    // The registry, passes and stats are references, so they must outlive the frame; the counters
    // the passes raise land directly in the renderer's stats_.
    const RenderRegistry& registry;
    const RenderPasses& passes;
    RendererStats& stats;
    FrameLighting lighting;
    int width = 1, height = 1;
    glm::mat4 viewProj{1.0f};
    glm::mat4 sunViewProj{1.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::quat cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool shadows = false;
};

/// Picks the surface pattern of the next draws (flat when lighting is off).
void UsePattern(const FrameView& view, GlProgram& program, TexturePattern pattern) {
    // Uniform writes go to the program in use, so the program passed in has to be the current one.
    // The same holds for UseMaterial and SetLitUniforms.
    program.Set("uPattern", view.passes.lighting ? static_cast<int>(pattern) : 0);
}

/// Picks the pattern and the lighting path (full or glowing) of the next draws.
void UseMaterial(const FrameView& view, GlProgram& program, const DrawGroupKey& key) {
    UsePattern(view, program, key.pattern);
    program.Set("uGlowing", key.glowing ? 1 : 0);
}

}  // namespace

struct GlRenderer::Impl {
    const GlApi& gl;
    GlProgram mesh, seeThrough, shadow, plain, sky, ui;
    GlLabelPass labels;
    // Indexed by MeshKind, like streamBatches below; Init fills every slot before the first frame.
    GpuMesh meshes[static_cast<int>(MeshKind::Count)];
    std::vector<InstanceBatch> staticBatches;  // one per static group
    // All ones stands for "nothing uploaded", so the first frame's comparison with the batcher's
    // revision differs and triggers the upload.
    std::uint64_t uploadedStaticRevision = ~0ull;
    InstanceBatch streamBatches[static_cast<int>(MeshKind::Count)];  // moving things, per mesh
    GLuint emptyVao = 0;
    GLuint uiVao = 0, uiVertexBuffer = 0, uiIndexBuffer = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    GLuint whiteTexture = 0;
    DrawBatcher batcher;
    std::unordered_map<std::uint64_t, GpuTexture> uiTextures;
    std::uint64_t frame = 0;
    UiDrawList uiList;
    // Counts over the renderer's whole life. Render copies it into stats_ at the end, because
    // stats_ itself starts from zero each frame.
    std::size_t staticRebuilds = 0;

    explicit Impl(const GlApi& api)
        : gl(api), mesh(api), seeThrough(api), shadow(api), plain(api), sky(api), ui(api), labels(api) {}

    Result<void> Init();
    void Destroy();
    void SetupInstanceAttributes(GLuint vao, MeshKind kind, GLuint instanceBuffer);
    InstanceBatch MakeBatch(MeshKind kind);
    void Upload(InstanceBatch& batch, const std::vector<InstanceData>& instances, GLenum usage);
    void UploadTexture(GpuTexture& texture, int width, int height, const std::uint8_t* rgba, bool smooth);

    // One frame's passes, in the order Render runs them.
    /// Uploads the static groups again when the batcher's static set changed.
    void UpdateStaticBatches();
    void Draw(FrameView& view, const InstanceBatch& batch, MeshKind kind, std::size_t count);
    void Stream(FrameView& view, MeshKind kind, const std::vector<InstanceData>& instances);
    /// Sun shadows into the depth map.
    void ShadowPass(FrameView& view);
    /// Opaque meshes with the lit (or plain) program, which stays in use for the passes after.
    GlProgram& OpaquePass(FrameView& view);
    /// The camera, sun, fog and shadow map of view for a lit program in use.
    void SetLitUniforms(const FrameView& view, GlProgram& program);
    /// After the opaque meshes, at the far plane: only uncovered pixels pay for the sky.
    void SkyPass(FrameView& view, GlProgram& program);
    void ParticlePass(FrameView& view, GlProgram& program);
    /// Transparent meshes (ghosts) far to near, without writing depth so they show each other.
    void TransparentPass(FrameView& view, GlProgram& program);
    /// Texts and sprites standing in the world, far to near.
    void WorldQuadPass(FrameView& view);
    /// The UI's draw list over everything.
    void UiPass(FrameView& view);
};

// Returns at the first failure and leaves what was made so far in the members. Create then
// destroys the renderer, and Destroy skips the names that are still 0, so no clean-up is needed on
// the error paths here.
Result<void> GlRenderer::Impl::Init() {
    struct Build {
        GlProgram* program;
        const char* vs;
        const char* fs;
        const char* name;
    };
    // These strings are named locals because the table below keeps only their c_str() pointers,
    // which must stay valid until the build loop ends.
    const std::string meshVertex = shaders::MeshVertex();
    const std::string meshFragment = shaders::MeshFragment();
    const std::string seeThroughVertex = shaders::SeeThroughVertex();
    const Build builds[] = {
        {&mesh, meshVertex.c_str(), meshFragment.c_str(), "mesh"},
        {&seeThrough, seeThroughVertex.c_str(), shaders::kSeeThroughFragment, "see-through"},
        {&shadow, shaders::kShadowVertex, shaders::kShadowFragment, "shadow"},
        {&plain, meshVertex.c_str(), shaders::kPlainFragment, "plain"},
        {&sky, shaders::kSkyVertex, shaders::kSkyFragment, "sky"},
        {&ui, shaders::kUiVertex, shaders::kUiFragment, "ui"},
    };
    for (const Build& b : builds) {
        if (auto built = b.program->Build(b.vs, b.fs); !built)
            return Error{std::string(b.name) + " program: " + built.error().message};
    }
    for (int k = 0; k < static_cast<int>(MeshKind::Count); ++k) {
        const MeshData data = MakeMesh(static_cast<MeshKind>(k));
        GpuMesh& m = meshes[k];
        gl.glGenBuffers(1, &m.vertexBuffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                        data.vertices.data(), GL_STATIC_DRAW);
        gl.glGenBuffers(1, &m.indexBuffer);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                        data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        // The batch's vertex array records this mesh's buffers, so they have to exist before
        // MakeBatch runs.
        streamBatches[k] = MakeBatch(static_cast<MeshKind>(k));
    }
    const GpuMesh& quadMesh = meshes[static_cast<int>(MeshKind::Quad)];
    // The labels borrow the quad's buffers, so this comes after the mesh loop; the buffers stay in
    // meshes and are deleted by Destroy.
    if (auto ready = labels.Init(quadMesh.vertexBuffer, quadMesh.indexBuffer, quadMesh.indexCount); !ready)
        return ready.error();
    // The core profile refuses a draw without a vertex array bound, even one that reads no
    // attributes. SkyPass binds this one for that reason.
    gl.glGenVertexArrays(1, &emptyVao);

    gl.glGenVertexArrays(1, &uiVao);
    gl.glBindVertexArray(uiVao);
    gl.glGenBuffers(1, &uiVertexBuffer);
    gl.glGenBuffers(1, &uiIndexBuffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    // The index buffer binding is part of the vertex array, so it is made while uiVao is bound.
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                             reinterpret_cast<void*>(offsetof(UiVertex, x)));
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                             reinterpret_cast<void*>(offsetof(UiVertex, u)));
    gl.glEnableVertexAttribArray(2);
    // Colours are four bytes, normalised on the way in: 255 arrives in the shader as 1.0 and 51 as
    // 0.2.
    gl.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                             reinterpret_cast<void*>(offsetof(UiVertex, r)));
    gl.glBindVertexArray(0);

    gl.glGenTextures(1, &shadowTexture);
    gl.glBindTexture(GL_TEXTURE_2D, shadowTexture);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                    GL_UNSIGNED_INT, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, sampling returns the result of "reference depth <= stored depth" instead
    // of the depth itself, as a sampler2DShadow expects. Linear filtering then lets the driver
    // blend neighbouring results, which softens the shadow's edge.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl.glGenFramebuffers(1, &shadowFbo);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    // The framebuffer has depth and no colour attachment, so drawing and reading colour are
    // switched off. Both settings belong to the bound framebuffer, hence before it is unbound.
    gl.glDrawBuffer(GL_NONE);
    gl.glReadBuffer(GL_NONE);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) return Error{"the shadow map's framebuffer is incomplete"};

    const std::uint8_t white[4] = {255, 255, 255, 255};
    GpuTexture t;
    // UiPass binds this single white texel for batches whose picture is absent or too short. The
    // local t can go afterwards, since only the GL name is kept.
    UploadTexture(t, 1, 1, white, false);
    whiteTexture = t.id;
    // GL keeps an error flag until it is read, so this one check also catches errors raised by the
    // calls further up.
    if (GLenum error = gl.glGetError(); error != GL_NO_ERROR)
        return Error{"GL error " + std::to_string(error) + " while setting up"};
    return {};
}

// Records in vao where a draw finds its data: slots 0 to 2 come from the mesh and advance per
// vertex, slots 3 to 8 come from the instance buffer and advance per instance. The slot numbers
// must match the inputs declared in the shaders, and the offsets must follow MeshVertex and
// InstanceData.
void GlRenderer::Impl::SetupInstanceAttributes(GLuint vao, MeshKind kind, GLuint instanceBuffer) {
    const GpuMesh& m = meshes[static_cast<int>(kind)];
    gl.glBindVertexArray(vao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, m.vertexBuffer);
    gl.glEnableVertexAttribArray(0);
    gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl.glEnableVertexAttribArray(1);
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    gl.glEnableVertexAttribArray(2);
    gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                             reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indexBuffer);
    // glVertexAttribPointer remembers the array buffer bound at the time of the call. The switch
    // must therefore fall between the mesh attributes above and the instance attributes below.
    gl.glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // An attribute slot holds at most a vec4, so the model matrix takes four, one for each column:
    // column 2 sits in slot 5 at 2 * 16 = 32 bytes past the start of model.
    for (int c = 0; c < 4; ++c) {
        gl.glEnableVertexAttribArray(3 + c);
        gl.glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                 reinterpret_cast<void*>(offsetof(InstanceData, model) + sizeof(glm::vec4) * c));
        gl.glVertexAttribDivisor(3 + c, 1);
    }
    gl.glEnableVertexAttribArray(7);
    gl.glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                             reinterpret_cast<void*>(offsetof(InstanceData, color)));
    gl.glVertexAttribDivisor(7, 1);
    gl.glEnableVertexAttribArray(8);
    gl.glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                             reinterpret_cast<void*>(offsetof(InstanceData, params)));
    gl.glVertexAttribDivisor(8, 1);
    // Unbinding protects the finished array: with it still bound, the next index buffer Init binds
    // for another mesh would replace the one recorded here.
    gl.glBindVertexArray(0);
}

// The new instance buffer has no storage yet and capacity 0, so Upload has to run before the batch
// is drawn. The caller owns both names.
InstanceBatch GlRenderer::Impl::MakeBatch(MeshKind kind) {
    InstanceBatch b;
    gl.glGenVertexArrays(1, &b.vao);
    gl.glGenBuffers(1, &b.instanceBuffer);
    SetupInstanceAttributes(b.vao, kind, b.instanceBuffer);
    return b;
}

// Copies the instances to the start of the batch's buffer. A stream buffer is reallocated only
// when it is too small, and then at least doubles: with room for 10, a list of 11 gives room for
// 20, and later lists up to 20 reuse it. A new static batch has capacity 0, so it gets exactly the
// size of its list.
void GlRenderer::Impl::Upload(InstanceBatch& batch, const std::vector<InstanceData>& instances, GLenum usage) {
    gl.glBindBuffer(GL_ARRAY_BUFFER, batch.instanceBuffer);
    const auto bytes = static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData));
    if (instances.size() > batch.capacity || usage == GL_STATIC_DRAW) {
        batch.capacity = std::max<std::size_t>(instances.size(), batch.capacity * 2);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch.capacity * sizeof(InstanceData)), nullptr,
                        usage);
    }
    gl.glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances.data());
}

void GlRenderer::Impl::UploadTexture(GpuTexture& texture, int width, int height, const std::uint8_t* rgba,
                                     bool smooth) {
    // An existing name is reused, so a changed picture replaces the old one in place and the id
    // held in uiTextures stays valid.
    if (!texture.id) gl.glGenTextures(1, &texture.id);
    gl.glBindTexture(GL_TEXTURE_2D, texture.id);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // A mipmapping filter needs the full chain of levels, otherwise the texture counts as
    // incomplete. That is why the levels are generated below on every smooth upload, after level 0
    // has been replaced.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (smooth) gl.glGenerateMipmap(GL_TEXTURE_2D);
    texture.width = width;
    texture.height = height;
}

// Deletes the GL objects Impl holds by bare name, so the context must still be current. The
// programs are not listed, as each GlProgram deletes its own when Impl is destroyed.
void GlRenderer::Impl::Destroy() {
    auto dropBatch = [&](InstanceBatch& b) {
        if (b.vao) gl.glDeleteVertexArrays(1, &b.vao);
        if (b.instanceBuffer) gl.glDeleteBuffers(1, &b.instanceBuffer);
        b = {};
    };
    for (auto& b : staticBatches) dropBatch(b);
    for (auto& b : streamBatches) dropBatch(b);
    for (auto& m : meshes) {
        if (m.vertexBuffer) gl.glDeleteBuffers(1, &m.vertexBuffer);
        if (m.indexBuffer) gl.glDeleteBuffers(1, &m.indexBuffer);
    }
    auto dropTextures = [&](auto& map) {
        for (auto& [key, t] : map)
            if (t.id) gl.glDeleteTextures(1, &t.id);
        map.clear();
    };
    dropTextures(uiTextures);
    if (whiteTexture) gl.glDeleteTextures(1, &whiteTexture);
    if (shadowTexture) gl.glDeleteTextures(1, &shadowTexture);
    if (shadowFbo) gl.glDeleteFramebuffers(1, &shadowFbo);
    if (uiVao) gl.glDeleteVertexArrays(1, &uiVao);
    if (uiVertexBuffer) gl.glDeleteBuffers(1, &uiVertexBuffer);
    if (uiIndexBuffer) gl.glDeleteBuffers(1, &uiIndexBuffer);
    if (emptyVao) gl.glDeleteVertexArrays(1, &emptyVao);
}

GlRenderer::GlRenderer(const GlApi& gl) : gl_(gl), impl_(std::make_unique<Impl>(gl)) {}

GlRenderer::~GlRenderer() {
    // Runs before impl_ itself is released, while the names it has to delete are still there.
    impl_->Destroy();
}

Result<std::unique_ptr<GlRenderer>> GlRenderer::Create(const GlApi& gl) {
    // The renderer is owned from the start, so an early return with Init's error also runs the
    // destructor and frees a half-finished set-up.
    std::unique_ptr<GlRenderer> renderer(new GlRenderer(gl));
    if (auto ready = renderer->impl_->Init(); !ready) return ready.error();
    return renderer;
}

namespace {

// Takes the first enabled light and the first enabled sky in registry order and ignores the rest.
// The two are independent: a scene with a light but no sky gets that light's sun and ambient with
// the default sky colours and fog.
FrameLighting LightingOf(const RenderRegistry& registry) {
    FrameLighting f;
    for (const Light* light : registry.lights) {
        if (!light->Enabled()) continue;
        f.sunDirection = light->GetTransform().Forward();
        f.sunColor = Rgb(light->color) * light->intensity;
        f.ambient = Rgb(light->ambientColor) * light->ambientIntensity;
        f.shadows = light->shadows;
        break;
    }
    for (const SkySettings* sky : registry.skies) {
        if (!sky->Enabled()) continue;
        f.zenith = Rgb(sky->zenithColor);
        f.horizon = Rgb(sky->horizonColor);
        f.ground = Rgb(sky->groundColor);
        // Keeps the end past the start so the fog has a width to fade over: start 50 and end 30
        // become 50 and 50.01.
        f.fog = {sky->fogStart, std::max(sky->fogEnd, sky->fogStart + 0.01f)};
        break;
    }
    return f;
}

// The sun's view and projection around focus, moved in whole shadow-map texels so still
// shadows do not crawl as the camera moves.
glm::mat4 SunViewProjection(const glm::vec3& sunDirection, const glm::vec3& focus) {
    // lookAtLH needs an up vector that is not parallel to the view direction. With the sun almost
    // straight overhead the y axis would be, so x takes over.
    const glm::vec3 up = std::fabs(sunDirection.y) > 0.99f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::mat4 view = glm::lookAtLH(-sunDirection * 100.0f, glm::vec3(0.0f), up);
    glm::vec4 focusInLight = view * glm::vec4(focus, 1.0f);
    // One texel covers 2 * 28 / 1024 = 0.0547 m. A focus at x = 10 in light space is 182.86 texels
    // along and snaps down to 182, which is 9.953 m.
    const float texel = 2.0f * kShadowRadius / kShadowMapSize;
    focusInLight.x = std::floor(focusInLight.x / texel) * texel;
    focusInLight.y = std::floor(focusInLight.y / texel) * texel;
    const glm::mat4 projection =
        glm::orthoLH_NO(focusInLight.x - kShadowRadius, focusInLight.x + kShadowRadius, focusInLight.y - kShadowRadius,
                        focusInLight.y + kShadowRadius, focusInLight.z - 60.0f, focusInLight.z + 60.0f);
    return projection * view;
}

const RenderRegistry& EmptyRegistry() {
    static const RenderRegistry empty;
    return empty;
}

}  // namespace

void GlRenderer::Render(World& world) {
    Impl& r = *impl_;
    const GlApi& gl = gl_;
    // Advanced once per Render and handed to the label pass as the current frame number.
    ++r.frame;
    stats_ = RendererStats{};
    const RenderRegistry* found = RenderRegistry::Find(world);
    FrameView view{found ? *found : EmptyRegistry(), passes_, stats_};
    view.lighting = LightingOf(view.registry);
    view.width = std::max(drawable_.x, 1);
    // A drawable of zero size counts as 1 by 1, which keeps the aspect ratio below from dividing
    // by zero.
    view.height = std::max(drawable_.y, 1);

    Camera* camera = nullptr;
    // The first enabled camera in registry order is used. Without one the frame is just the
    // horizon colour with the UI on top.
    for (Camera* c : view.registry.cameras) {
        if (c->Enabled()) {
            camera = c;
            break;
        }
    }

    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glViewport(0, 0, view.width, view.height);
    // glClear obeys the scissor box and the depth mask, so both are reset first; otherwise part of
    // the old colour or all of the old depth could survive.
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glDepthMask(GL_TRUE);
    gl.glClearColor(view.lighting.horizon.r, view.lighting.horizon.g, view.lighting.horizon.b, 1.0f);
    gl.glClearDepth(1.0);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (camera) {
        // Written before ProjectionMatrix is asked for, so the camera has this frame's shape: 1920
        // by 1080 gives 1.78.
        camera->aspect = static_cast<float>(view.width) / static_cast<float>(view.height);
        view.viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();
        const Transform& camTransform = camera->GetTransform();
        view.eye = camTransform.WorldPosition();
        view.forward = camTransform.Forward();
        view.cameraRotation = camTransform.WorldRotation();
        // The renderer's shadow and lighting switches and the light itself must all agree.
        // ShadowPass and the lit uniforms both read this one flag, so the map is not sampled in a
        // frame that did not draw it.
        view.shadows = passes_.shadows && passes_.lighting && view.lighting.shadows;
        // Centred 15.4 m ahead of the eye (28 * 0.55), so more of the map falls in front of the
        // camera than behind it.
        view.sunViewProj =
            SunViewProjection(view.lighting.sunDirection, view.eye + view.forward * (kShadowRadius * 0.55f));

        // The batcher must be updated first: the static upload and the passes after it read the
        // groups it leaves behind.
        r.batcher.Update(view.registry);
        r.UpdateStaticBatches();
        r.ShadowPass(view);
        GlProgram& program = r.OpaquePass(view);
        if (passes_.sky) r.SkyPass(view, program);
        gl.glEnable(GL_BLEND);
        // Alpha has its own factors so blending keeps an opaque frame opaque: alpha 0.5 over 1
        // gives 0.5 + 1 * 0.5 = 1, whereas the colour factors would give 0.25 + 0.5 = 0.75.
        gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        if (passes_.extras) r.ParticlePass(view, program);
        r.TransparentPass(view, program);
        if (passes_.extras) r.WorldQuadPass(view);
        // TransparentPass leaves depth writes off for the labels that follow; they come back on
        // here.
        gl.glDepthMask(GL_TRUE);
    }

    if (passes_.ui && uiBuilder_) {
        // The builder fills r.uiList, which UiPass reads right after. This happens outside the
        // camera branch, so a menu shows without a scene.
        uiBuilder_(world, view.width, view.height, r.uiList);
        r.UiPass(view);
    }
    gl.glBindVertexArray(0);
    stats_.staticRebuilds = r.staticRebuilds;
}

void GlRenderer::Impl::UpdateStaticBatches() {
    // Unchanged static groups cost only this comparison. A change in any of them rebuilds them
    // all.
    if (batcher.StaticRevision() == uploadedStaticRevision) return;
    uploadedStaticRevision = batcher.StaticRevision();
    ++staticRebuilds;
    for (InstanceBatch& b : staticBatches) {
        gl.glDeleteVertexArrays(1, &b.vao);
        gl.glDeleteBuffers(1, &b.instanceBuffer);
    }
    staticBatches.clear();
    // Batches are pushed in the order of the groups, since the passes pair staticBatches[k] with
    // StaticGroups()[k] by index alone.
    for (const DrawGroup& group : batcher.StaticGroups()) {
        InstanceBatch b = MakeBatch(group.key.mesh);
        Upload(b, group.instances, GL_STATIC_DRAW);
        staticBatches.push_back(b);
    }
}

// The batch must have been made for the same kind, because its vertex array holds that mesh's
// index buffer while the count comes from meshes. The counters add up submissions: an opaque thing
// that casts a shadow is counted once in the shadow pass and again in the opaque pass.
void GlRenderer::Impl::Draw(FrameView& view, const InstanceBatch& batch, MeshKind kind, std::size_t count) {
    gl.glBindVertexArray(batch.vao);
    gl.glDrawElementsInstanced(GL_TRIANGLES, meshes[static_cast<int>(kind)].indexCount, GL_UNSIGNED_INT, nullptr,
                               static_cast<GLsizei>(count));
    ++view.stats.drawCalls;
    view.stats.instances += count;
}

// All groups of one mesh share one buffer, which each call overwrites. GL runs commands in order,
// so an earlier draw still sees its own instances, but the data is gone afterwards and a later
// pass has to stream it again.
void GlRenderer::Impl::Stream(FrameView& view, MeshKind kind, const std::vector<InstanceData>& instances) {
    InstanceBatch& batch = streamBatches[static_cast<int>(kind)];
    Upload(batch, instances, GL_STREAM_DRAW);
    Draw(view, batch, kind, instances.size());
}

void GlRenderer::Impl::ShadowPass(FrameView& view) {
    const auto& staticGroups = batcher.StaticGroups();
    gl.glEnable(GL_DEPTH_TEST);
    // Less-or-equal rather than less, because the sky is drawn at the far plane: its depth equals
    // the cleared 1.0 and has to pass there.
    gl.glDepthFunc(GL_LEQUAL);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    gl.glDisable(GL_BLEND);
    // Leaves only after the state above is set. The later passes need it even without shadows, and
    // blending is still on from the previous frame.
    if (!view.shadows) return;
    gl.glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    gl.glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    gl.glClear(GL_DEPTH_BUFFER_BIT);
    gl.glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the sun, more on steep surfaces, so that a lit
    // surface does not shadow itself through rounding.
    gl.glPolygonOffset(1.5f, 3.0f);
    shadow.Use();
    shadow.Set("uLightViewProj", view.sunViewProj);
    for (std::size_t k = 0; k < staticGroups.size(); ++k)
        if (staticGroups[k].key.castShadows)
            Draw(view, staticBatches[k], staticGroups[k].key.mesh, staticGroups[k].instances.size());
    for (const DrawGroup& g : batcher.DynamicGroups())
        if (g.key.castShadows) Stream(view, g.key.mesh, g.instances);
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    // The passes that follow draw to the window, so its framebuffer and full viewport are put
    // back.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glViewport(0, 0, view.width, view.height);
}

// Names a program does not have resolve to -1 and are ignored by GL, which lets OpaquePass use the
// same call for the plain program.
void GlRenderer::Impl::SetLitUniforms(const FrameView& view, GlProgram& program) {
    const FrameLighting& lighting = view.lighting;
    program.Set("uViewProj", view.viewProj);
    program.Set("uLightViewProj", view.sunViewProj);
    program.Set("uSunDirection", lighting.sunDirection);
    program.Set("uSunColor", lighting.sunColor);
    program.Set("uAmbient", lighting.ambient);
    program.Set("uCamera", view.eye);
    // Fog fades to the horizon colour, the same one Render clears with, so distant meshes melt
    // into the background.
    program.Set("uFogColor", lighting.horizon);
    program.Set("uFog", lighting.fog);
    program.Set("uShadows", view.shadows ? 1 : 0);
    program.Set("uShadowTexel", glm::vec2(1.0f / kShadowMapSize));
    program.Set("uShadowMap", 0);
}

GlProgram& GlRenderer::Impl::OpaquePass(FrameView& view) {
    GlProgram& program = view.passes.lighting ? mesh : plain;
    program.Use();
    SetLitUniforms(view, program);
    gl.glActiveTexture(GL_TEXTURE0);
    // Bound anew each frame, since UiPass leaves its own last texture on unit 0, the unit
    // uShadowMap points to.
    gl.glBindTexture(GL_TEXTURE_2D, shadowTexture);
    const auto& staticGroups = batcher.StaticGroups();
    for (std::size_t k = 0; k < staticGroups.size(); ++k) {
        // Skipped by index rather than filtered out, so k stays in step with staticBatches.
        if (staticGroups[k].key.transparent) continue;
        UseMaterial(view, program, staticGroups[k].key);
        Draw(view, staticBatches[k], staticGroups[k].key.mesh, staticGroups[k].instances.size());
    }
    for (const DrawGroup& g : batcher.DynamicGroups()) {
        if (g.key.transparent) continue;
        UseMaterial(view, program, g.key);
        Stream(view, g.key.mesh, g.instances);
    }
    return program;
}

void GlRenderer::Impl::SkyPass(FrameView& view, GlProgram& program) {
    const FrameLighting& lighting = view.lighting;
    gl.glDepthMask(GL_FALSE);
    sky.Use();
    // The inverse leads from screen positions back into the world, which gives the sky a view
    // direction per pixel.
    sky.Set("uInverseViewProj", glm::inverse(view.viewProj));
    sky.Set("uCamera", view.eye);
    sky.Set("uZenith", lighting.zenith);
    sky.Set("uHorizon", lighting.horizon);
    sky.Set("uGround", lighting.ground);
    sky.Set("uSunDirection", lighting.sunDirection);
    sky.Set("uSunColor", lighting.sunColor);
    gl.glBindVertexArray(emptyVao);
    // Three vertices without any buffer behind them: their positions have to come from the vertex
    // shader.
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    ++view.stats.drawCalls;
    gl.glDepthMask(GL_TRUE);
    // The caller's program goes back into use, because ParticlePass and TransparentPass set
    // uniforms on it straight away.
    program.Use();
}

// Collects the particles of all bursts into one list and draws them as instanced quads in a single
// call, with whichever program OpaquePass chose.
void GlRenderer::Impl::ParticlePass(FrameView& view, GlProgram& program) {
    std::vector<InstanceData> bits;
    for (const ParticleBurst* burst : view.registry.particles) {
        for (const auto& p : burst->Particles()) {
            const Color c = burst->ParticleColor(p);
            bits.push_back({burst->ParticleMatrix(p), {c.r, c.g, c.b, c.a}, {0.35f, 1.0f, 0.0f, 0.0f}});
        }
    }
    if (bits.empty()) return;
    // A quad has one front face, so culling is off while particles may be seen from behind. It is
    // restored for the meshes that follow.
    gl.glDisable(GL_CULL_FACE);
    UseMaterial(view, program, DrawGroupKey{MeshKind::Quad});
    Stream(view, MeshKind::Quad, bits);
    gl.glEnable(GL_CULL_FACE);
}

void GlRenderer::Impl::TransparentPass(FrameView& view, GlProgram& program) {
    gl.glDepthMask(GL_FALSE);
    // See-through things (ghosts, glass) take no shadow: a crowd of them overlaps on screen, and
    // the shadow map's four taps per covered pixel were most of what a crowd cost. Plain ones
    // (every ghost part) take the program that leaves the pattern and shadow code out too.
    program.Set("uShadows", 0);
    program.Set("uGlowing", 0);
    const bool lit = view.passes.lighting;
    if (lit) {
        seeThrough.Use();
        SetLitUniforms(view, seeThrough);
    }
    // Tracks the program in use, so a run of groups wanting the same one does not switch each
    // time.
    GlProgram* current = lit ? &seeThrough : &program;
    auto drawTransparent = [&](const DrawGroup& g) {
        // A crowd of see-through things costs its covered pixels: what is faded out or outside the
        // view is left out before it reaches the rasteriser.
        std::vector<InstanceData> sorted;
        sorted.reserve(g.instances.size());
        for (const InstanceData& instance : g.instances) {
            // Just above one step of an 8-bit channel (1 / 255 = 0.0039), so an instance this
            // faint would hardly change a pixel.
            if (instance.color.a < 0.004f) continue;
            // The length of a model matrix column is the scale along that axis, and the largest
            // serves as the radius: a scale of 1, 3, 2 gives 3, whichever way the instance is
            // turned.
            const float radius =
                std::max({glm::length(glm::vec3(instance.model[0])), glm::length(glm::vec3(instance.model[1])),
                          glm::length(glm::vec3(instance.model[2]))});
            if (SphereInView(view.viewProj, glm::vec3(instance.model[3]), radius)) sorted.push_back(instance);
        }
        if (sorted.empty()) return;
        // Sorts by depth along the view direction, farthest first: with the eye at the origin
        // looking along z, z = 12 is drawn before z = 5. Equal depths keep their order, so they do
        // not swap from frame to frame. The sorting covers one group; groups themselves follow the
        // batcher's order, static before dynamic.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const InstanceData& a, const InstanceData& b) {
            return glm::dot(glm::vec3(a.model[3]) - view.eye, view.forward) >
                   glm::dot(glm::vec3(b.model[3]) - view.eye, view.forward);
        });
        // Unlit frames stay with program throughout, as seeThrough received its uniforms only in
        // the lit case.
        GlProgram& wanted = lit && g.key.pattern == TexturePattern::None ? seeThrough : program;
        if (&wanted != current) {
            wanted.Use();
            current = &wanted;
        }
        UsePattern(view, wanted, g.key.pattern);
        // Static groups are streamed here as well, because culling and sorting depend on the
        // camera and their uploaded batch holds the unsorted list.
        Stream(view, g.key.mesh, sorted);
    };
    for (const DrawGroup& g : batcher.StaticGroups())
        if (g.key.transparent) drawTransparent(g);
    for (const DrawGroup& g : batcher.DynamicGroups())
        if (g.key.transparent) drawTransparent(g);
    if (current != &program) program.Use();
}

void GlRenderer::Impl::WorldQuadPass(FrameView& view) {
    LabelView labelView;
    labelView.viewProj = view.viewProj;
    labelView.eye = view.eye;
    labelView.forward = view.forward;
    labelView.cameraRotation = view.cameraRotation;
    labelView.width = view.width;
    labelView.height = view.height;
    labelView.fogColor = view.lighting.horizon;
    labelView.fog = view.lighting.fog;
    // Draw returns the number of labels, and they share one draw call, so the counter rises by one
    // at most.
    view.stats.labels = labels.Draw(view.registry, labelView, frame);
    if (view.stats.labels > 0) ++view.stats.drawCalls;
}

void GlRenderer::Impl::UiPass(FrameView& view) {
    const UiDrawList& list = uiList;
    if (list.batches.empty() || list.vertices.empty()) return;
    // The UI lies over the scene in list order, so depth testing would only get in its way.
    // ShadowPass turns depth and culling on again in the next frame.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glEnable(GL_BLEND);
    gl.glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ui.Use();
    ui.Set("uScreen", glm::vec2(static_cast<float>(view.width), static_cast<float>(view.height)));
    ui.Set("uTexture", 0);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindVertexArray(uiVao);
    gl.glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    // The whole list is uploaded once, and each batch then draws its own range of the indices.
    // glBufferData gives the buffer fresh storage, so a draw still pending from the last frame is
    // not waited for.
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(UiVertex)),
                    list.vertices.data(), GL_STREAM_DRAW);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIndexBuffer);
    gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.indices.size() * sizeof(std::uint32_t)),
                    list.indices.data(), GL_STREAM_DRAW);
    for (const UiBatch& batch : list.batches) {
        // A range that runs past the index list is skipped: with 90 indices, a batch starting at
        // 60 may hold 30 but not 36.
        if (batch.indexCount == 0 || batch.firstIndex + batch.indexCount > list.indices.size()) continue;
        GLuint texture = whiteTexture;
        // GL reads width * height * 4 bytes from the pointer, so a shorter buffer must not reach
        // it: 64 by 32 pixels need 8192 bytes. Such a batch is still drawn, with the white texel.
        if (batch.texture && batch.texture->width > 0 &&
            batch.texture->rgba.size() >= static_cast<std::size_t>(batch.texture->width) * batch.texture->height * 4) {
            GpuTexture& t = uiTextures[batch.texture->id];
            // Uploads on first sight and whenever the version or size differs; otherwise the
            // texture from an earlier frame is reused. A changed picture must therefore carry a
            // new version to show up.
            if (!t.id || t.version != batch.texture->version || t.width != batch.texture->width ||
                t.height != batch.texture->height) {
                UploadTexture(t, batch.texture->width, batch.texture->height, batch.texture->rgba.data(),
                              batch.texture->mipmaps);
                t.version = batch.texture->version;
            }
            texture = t.id;
        }
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // A negative width means no clipping, while 0 clips everything away.
        if (batch.clipW >= 0) {
            gl.glEnable(GL_SCISSOR_TEST);
            // The scissor box counts from the bottom of the window and the clip from the top: in a
            // 720-pixel-high view, a clip at y 100 with height 50 starts at 720 - 100 - 50 = 570.
            // GL rejects a negative height, hence the clamp.
            gl.glScissor(batch.clipX, view.height - batch.clipY - batch.clipH, batch.clipW, std::max(batch.clipH, 0));
        } else {
            gl.glDisable(GL_SCISSOR_TEST);
        }
        gl.glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstIndex) * sizeof(std::uint32_t)));
        ++view.stats.drawCalls;
        ++view.stats.uiBatches;
    }
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glEnable(GL_DEPTH_TEST);
}

// Copies the window's back buffer into an image. Call it after Render and before the buffers are
// swapped, as the back buffer's contents are undefined after a swap. It waits for the GPU to
// finish drawing.
RgbaImage GlRenderer::ReadFrame() const {
    RgbaImage image;
    image.width = std::max(drawable_.x, 1);
    image.height = std::max(drawable_.y, 1);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_.glReadBuffer(GL_BACK);
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    // glReadPixels delivers the bottom row first.
    FlipRows(image);
    // Byte 3 of each pixel is its alpha; setting it to 255 makes the image opaque whatever the
    // window's buffer held.
    for (std::size_t k = 3; k < image.rgba.size(); k += 4) image.rgba[k] = 255;
    return image;
}

}  // namespace echo
