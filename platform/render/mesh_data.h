#pragma once
// Triangle meshes of the built-in shapes, made in code.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace echo {

/// One corner of a mesh: position, unit normal and texture coordinate.
struct MeshVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

/// An indexed triangle list (counter-clockwise seen from outside, in a left-handed world).
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

/// The built-in shapes a MeshRenderer can name.
enum class MeshKind : std::uint8_t {
    Box,
    Sphere,
    Capsule,
    Cylinder,
    Plane,
    Quad,
    // Coarse shapes for far or crowded things (a ghost beyond a few metres): about a tenth of the
    // triangles, the same size and placement.
    SphereLow,
    CapsuleLow,
    CylinderLow,
    // A whole standing figure in a few dozen triangles: a crowd's far members in one draw.
    FigureLow,
    Count
};

/// The shape called name ("box", "sphere", "capsule", "cylinder", "plane", "quad", "sphere_low",
/// "capsule_low", "cylinder_low", "figure_low"), or nothing.
std::optional<MeshKind> MeshKindFromName(std::string_view name);

/// A 1×1×1 box centred on the origin (24 vertices: hard edges).
MeshData MakeBox();
/// A sphere of diameter 1 around the origin with segments around and rings from pole to pole.
MeshData MakeSphere(int segments = 24, int rings = 16);
/// A capsule along Y, height 2 (tip to tip) and radius 0.5, centred.
MeshData MakeCapsule(int segments = 24, int capRings = 8);
/// A closed cylinder along Y, height 2 and radius 0.5, centred.
MeshData MakeCylinder(int segments = 24);
/// A 1×1 square in XZ facing +Y, centred.
MeshData MakePlane();
/// A 1×1 square in XY facing -Z (towards a camera looking along +Z), centred: text, sprites, bits.
MeshData MakeQuad();
/// A standing figure 1 tall (feet at y -0.5, head's top at 0.5) turned about Y from a profile of
/// legs, waist, shoulders, neck and head, with segments around; no wider than 0.25.
MeshData MakeFigure(int segments = 6);
/// The mesh of kind with its default detail.
MeshData MakeMesh(MeshKind kind);

}  // namespace echo
