/*
 * Supplies the GLSL text of the drawing passes, some as complete constants and some joined on
 * request from shared pieces. The mesh, shadow and world quad vertex stages take an instance's
 * placement as four columns at locations 3 to 6, and the UI has a vertex layout of its own. The
 * depth pass projects through uLightViewProj, and the lit meshes repeat that projection to find
 * their place in the shadow map. The stages of one program meet by the names of their in and out
 * variables, so a rename in one stage has to be repeated in the other.
 */
#include "platform/render/gl_shaders.h"

#include <string>

namespace echo::shaders {
namespace {

// GLSL accepts only blanks and comments before #version, so the joined sources put this first and
// the pieces below carry no version of their own. The self-contained sources further down begin
// with their own copy.
const char* const kVersion = "#version 330 core\n";

// What every vertex of an instanced mesh reads: its position and normal, the instance's placement
// (four columns), colour and parameters; and the normal of a placed, perhaps stretched, instance.
const char* const kInstanceInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iParams;
uniform mat4 uViewProj;
// Normals of stretched shapes follow the inverse transpose; its direction is the cofactor
// matrix's (three cross products, no inverse per vertex), turned for mirrored placements.
vec3 InstanceNormal(mat4 model, vec3 normal) {
    mat3 m = mat3(model);
    mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    return cofactor * normal * sign(dot(m[0], cofactor[0]));
}
)";

// Vertex stage of the lit meshes. vNormal goes out unnormalised because interpolation would change
// its length anyway, and the pixel stage normalises it. vLight stays in clip space and is divided
// by w per pixel. The glow colour is worked out only when uGlowing is 1, the same uniform that
// makes the pixel stage read it. Its tone curve matches the one in Lit: a brightness of 1 is
// scaled by 1 - exp(-1.6), about 0.80, and iParams.x then mixes from that (0) to the plain
// instance colour (1).
const char* const kLitMeshVertexMain = R"(
uniform mat4 uLightViewProj;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uGlowing;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vParams;
out vec4 vLight;
out vec3 vGlow;
// A glowing surface's sunlit, toned colour mixed toward its own: flat faces light alike all over,
// so it is worked out at the corners and only fogged per pixel.
vec3 GlowAtCorner(vec3 n) {
    float sun = max(dot(n, -uSunDirection), 0.0);
    vec3 lit = iColor.rgb * (uAmbient * mix(0.7, 1.0, n.y * 0.5 + 0.5) + uSunColor * sun);
    float luma = max(dot(lit, vec3(0.2126, 0.7152, 0.0722)), 1e-4);
    return mix(min(lit * ((1.0 - exp(-1.6 * luma)) / luma), vec3(1.0)), iColor.rgb, iParams.x);
}
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vNormal = InstanceNormal(model, aNormal);
    vWorld = world.xyz;
    vColor = iColor;
    vParams = iParams;
    vLight = uLightViewProj * world;
    vGlow = uGlowing == 1 ? GlowAtCorner(normalize(vNormal)) : vec3(0.0);
    gl_Position = uViewProj * world;
}
)";

// The lit colour, shared by the lit meshes' pixels and the see-through meshes' corners.
const char* const kLighting = R"(
uniform vec3 uSunDirection;   // the way sunlight travels
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCamera;
uniform vec3 uFogColor;
uniform vec2 uFog;            // start, end
// A surface of colour base with unit normal n at world, sunlit by shade (0..1), mixed toward its
// own colour by emission, fogged toward the horizon.
vec3 Lit(vec3 base, vec3 n, vec3 world, float shade, vec3 own, float emission) {
    float sun = max(dot(n, -uSunDirection), 0.0);
    // Sky light from above, a little bounce from below.
    vec3 ambient = uAmbient * mix(0.7, 1.0, n.y * 0.5 + 0.5);
    vec3 v = normalize(uCamera - world);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
    vec3 lit = base * (ambient + uSunColor * sun * shade) + rim * uAmbient;
    // A soft shoulder on brightness instead of clipping (sunlit white keeps its pattern); the
    // curve scales all three channels alike so colours keep their saturation.
    float luma = max(dot(lit, vec3(0.2126, 0.7152, 0.0722)), 1e-4);
    lit = min(lit * ((1.0 - exp(-1.6 * luma)) / luma), vec3(1.0));
    lit = mix(lit, own, emission);
    float d = distance(uCamera, world);
    float fog = clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    return mix(lit, uFogColor, fog * fog * (3.0 - 2.0 * fog));
}
)";

// Pixel stage of the lit meshes. Pattern projects along the normal's largest axis, and the floor
// on fw keeps its divisions finite. With tiny fw, the checker at uv (0.5, 0.5) has i = (1, 1), so
// c = 0 and the factor is 1.0; at (1.5, 0.5) i.x is -1, so c = 1 and it is 0.88. Shadow treats
// points outside the map as sunlit and pulls depth nearer by 0.0003 to 0.0015, more at grazing
// sun, against self-shadowing. Faces turned from the sun skip the taps, since their sun term is
// zero already.
const char* const kMeshFragmentMain = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vParams;
in vec4 vLight;
in vec3 vGlow;
uniform int uPattern;         // 0 none, 1 checker, 2 grid, 3 stripes, 4 noise
uniform int uShadows;
uniform int uGlowing;         // 1: the surface is mostly its own light (lava): no shadow, no rim
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
out vec4 fragColor;

float Hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float ValueNoise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), u.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), u.x), u.y);
}
// Brightness factor of the pattern at world position w on a face with normal n.
float Pattern(vec3 w, vec3 n, float scale) {
    vec3 a = abs(n);
    vec2 uv = (a.y > a.x && a.y > a.z) ? w.xz : ((a.x > a.z) ? w.zy : w.xy);
    uv *= scale;
    vec2 fw = max(fwidth(uv), vec2(1e-4));
    if (uPattern == 1) {
        // Box-filtered checker: no shimmer in the distance.
        vec2 i = 2.0 * (abs(fract((uv - 0.5 * fw) * 0.5) - 0.5) - abs(fract((uv + 0.5 * fw) * 0.5) - 0.5)) / fw;
        float c = 0.5 - 0.5 * i.x * i.y;
        return mix(1.0, 0.88, c);
    }
    if (uPattern == 2) {
        vec2 f = abs(fract(uv + 0.5) - 0.5);
        vec2 l = 1.0 - smoothstep(vec2(0.018), vec2(0.018) + fw * 1.5, f);
        float line = max(l.x, l.y) * clamp(1.0 - max(fw.x, fw.y) * 2.0, 0.0, 1.0);
        return mix(1.0, 0.8, line);
    }
    if (uPattern == 3) {
        float s = fract((uv.x + uv.y) * 0.5);
        float band = smoothstep(0.48 - fw.x, 0.48 + fw.x, s) - smoothstep(0.98 - fw.x, 0.98 + fw.x, s);
        return mix(1.0, 0.72, band);
    }
    if (uPattern == 4) {
        float v = ValueNoise(uv * 2.0) * 0.65 + ValueNoise(uv * 5.3) * 0.35;
        return 0.9 + 0.2 * v;
    }
    return 1.0;
}
float Shadow(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float slope = 1.0 - clamp(dot(n, -uSunDirection), 0.0, 1.0);
    p.z -= 0.0003 + 0.0012 * slope;
    // Four bilinear-compared taps: soft edges for little work.
    float s = 0.0;
    s += texture(uShadowMap, p + vec3(-0.75 * uShadowTexel.x, -0.75 * uShadowTexel.y, 0.0));
    s += texture(uShadowMap, p + vec3( 0.75 * uShadowTexel.x, -0.75 * uShadowTexel.y, 0.0));
    s += texture(uShadowMap, p + vec3(-0.75 * uShadowTexel.x,  0.75 * uShadowTexel.y, 0.0));
    s += texture(uShadowMap, p + vec3( 0.75 * uShadowTexel.x,  0.75 * uShadowTexel.y, 0.0));
    return s * 0.25;
}
// A glowing surface (lava): its corners' colour, fogged. No rim (the glow mixes most of it away)
// and no shadow taps: wide lava fills the picture, so every instruction here is paid on a large
// part of the screen.
vec3 Glowing(vec3 world) {
    float fog = clamp((distance(uCamera, world) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    return mix(vGlow, uFogColor, fog * fog * (3.0 - 2.0 * fog));
}
void main() {
    if (uGlowing == 1) {
        fragColor = vec4(Glowing(vWorld), vColor.a);
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 base = vColor.rgb;
    if (uPattern != 0) base *= Pattern(vWorld, n, vParams.y);
    float shade = dot(n, -uSunDirection) > 0.0 ? Shadow(n) : 1.0;
    fragColor = vec4(Lit(base, n, vWorld, shade, vColor.rgb, vParams.x), vColor.a);
}
)";

// See-through meshes (a crowd of ghosts) are lit at their corners: a software rasteriser then
// only blends each covered pixel. They take no pattern and no shadow.
const char* const kSeeThroughVertexMain = R"(
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 n = normalize(InstanceNormal(model, aNormal));
    vColor = vec4(Lit(iColor.rgb, n, world.xyz, 1.0, iColor.rgb, iParams.x), iColor.a);
    gl_Position = uViewProj * world;
}
)";

}  // namespace

// kLighting goes before the main part because GLSL needs a declaration ahead of its use: main
// calls Lit, and Glowing reads uCamera, uFog and uFogColor, which are declared only there.
std::string MeshFragment() {
    return std::string(kVersion) + kLighting + kMeshFragmentMain;
}

// The instance inputs come first, as main uses InstanceNormal and uViewProj. kLighting is left
// out: the main part declares the sun and ambient uniforms itself, and adding it would declare
// them twice. Linked with MeshFragment, uniforms of the same name and type are one, so setting
// each once serves both stages.
std::string MeshVertex() {
    return std::string(kVersion) + kInstanceInputs + kLitMeshVertexMain;
}

// Here kLighting belongs to the vertex stage, because Lit runs once per corner, with shade fixed
// at 1.0 so that no shadow map is needed. Both shared pieces must precede the main part, which
// calls a function from each. Normals are not turned for back faces, as gl_FrontFacing exists only
// in the pixel stage.
std::string SeeThroughVertex() {
    return std::string(kVersion) + kLighting + kInstanceInputs + kSeeThroughVertexMain;
}

// vColor arrives lit, toned and fogged, so nothing more is computed here. Its alpha is the
// instance's own, untouched by fog, and is what blending uses.
const char* const kSeeThroughFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The product of light matrix, placement and position has to stay the same as vLight in the lit
// vertex stage, or the stored depths would not line up with those compared later. The attribute
// locations also match the lit meshes', with normal, colour and parameters simply not read.
const char* const kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    gl_Position = uLightViewProj * model * vec4(aPosition, 1.0);
}
)";

// An empty main is enough: with no colour output and no gl_FragDepth written, the rasteriser's own
// depth is what gets stored.
const char* const kShadowFragment = R"(#version 330 core
void main() {}
)";

// Needs a vertex stage that writes vColor; other outputs of that stage may go unread. Fed by
// MeshVertex, it shows the raw instance colour without light, pattern or fog.
const char* const kPlainFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Reads no vertex attributes: the corners come from gl_VertexID 0, 1 and 2 as (-1, -1), (3, -1)
// and (-1, 3), a triangle that contains the whole -1 to 1 square. Depth equals w, which puts the
// sky on the far plane; under a depth test it passes against a cleared depth of 1 only if equality
// is allowed.
const char* const kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProj;
uniform vec3 uCamera;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
    vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uCamera);
    float up = dir.y;
    vec3 sky = up >= 0.0 ? mix(uHorizon, uZenith, pow(clamp(up, 0.0, 1.0), 0.55))
                         : mix(uHorizon, uGround, smoothstep(0.0, 0.3, -up));
    float toSun = max(dot(dir, -uSunDirection), 0.0);
    sky += uSunColor * (pow(toSun, 900.0) * 1.2 + pow(toSun, 24.0) * 0.18);
    fragColor = vec4(sky, 1.0);
}
)";

// Location 8 holds the atlas cell here, where the lit meshes have their parameters. The quad's 0
// to 1 coordinates are stretched over it: for a cell (0.25, 0, 0.5, 0.5), the corner aUv = (1, 0)
// samples (0.5, 0).
const char* const kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iCell;  // the picture's corners in the atlas: u0, v0, u1, v1
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vec4 world = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
    vUv = mix(iCell.xy, iCell.zw, aUv);
    vColor = iColor;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

// Discarded pixels write neither colour nor depth, so the empty parts of a picture cannot hide
// what is drawn behind it later. Fog changes only the colour and keeps alpha, and it grows
// linearly with distance, without the smooth curve of the meshes.
const char* const kQuadFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform vec3 uCamera;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a < 0.01) discard;
    float fog = clamp((distance(uCamera, vWorld) - uFog.x) / max(uFog.y - uFog.x, 1e-3), 0.0, 1.0);
    fragColor = vec4(mix(c.rgb, uFogColor, fog), c.a);
}
)";

// Pixels count from the top left with y downward, while clip space has y upward, hence the flipped
// second term. On a 1280×720 screen, (0, 0) becomes (-1, 1) and (1280, 720) becomes (1, -1). Depth
// is 0 throughout, so it cannot order overlapping shapes.
const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPixel.x / uScreen.x * 2.0 - 1.0, 1.0 - aPixel.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// A white texel leaves the vertex colour as it is, which is how a plain shape can share this
// program with textured ones. The two alphas multiply as well.
const char* const kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

}  // namespace echo::shaders
