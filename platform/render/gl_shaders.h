#pragma once
// GLSL sources of the renderer's programs (GLSL 3.30 core).

#include <string>

namespace echo::shaders {

/// Instanced lit meshes: sun, hemisphere ambient, surface patterns, shadow lookup, fog.
extern const char* const kMeshVertex;
/// Fragment part of the lit meshes.
std::string MeshFragment();
/// Instanced see-through meshes (ghosts), lit at their corners: no pattern, no shadow.
std::string SeeThroughVertex();
/// Fragment part of the see-through meshes: the corners' colours blended.
extern const char* const kSeeThroughFragment;
/// Instanced meshes into the sun's depth map.
extern const char* const kShadowVertex;
/// Fragment part of the depth pass (depth only).
extern const char* const kShadowFragment;
/// Flat-coloured instanced meshes: the benchmark's plain baseline.
extern const char* const kPlainFragment;
/// The sky gradient over the whole screen from one triangle.
extern const char* const kSkyVertex;
/// Fragment part of the sky.
extern const char* const kSkyFragment;
/// Instanced textured quads in the world (texts, sprites), each a tinted cell of one atlas.
extern const char* const kQuadVertex;
/// Fragment part of the world quads.
extern const char* const kQuadFragment;
/// Screen-space UI triangles in pixels.
extern const char* const kUiVertex;
/// Fragment part of the UI: texture × vertex colour.
extern const char* const kUiFragment;

}  // namespace echo::shaders
