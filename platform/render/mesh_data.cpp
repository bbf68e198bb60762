#include "platform/render/mesh_data.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace echo {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Appends a triangle given with (b - a) x (c - a) pointing out of the shape. The world and the
// picture are both left-handed, so a face the camera sees has that cross product pointing away
// from the camera on screen; stored reversed, front faces wind counter-clockwise as GL expects.
void Triangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.insert(m.indices.end(), {a, c, b});
}

// A ring strip between two latitude rows of (segments + 1) vertices each.
void Strip(MeshData& m, std::uint32_t row0, std::uint32_t row1, int segments) {
    for (int s = 0; s < segments; ++s) {
        const std::uint32_t a = row0 + s, b = row0 + s + 1, c = row1 + s, d = row1 + s + 1;
        Triangle(m, a, b, c);
        Triangle(m, b, d, c);
    }
}

// A row of vertices on a circle of radius at height y, normals from the given (ny, radial) split.
void Ring(MeshData& m, int segments, float radius, float y, float radialNormal, float yNormal, float v) {
    for (int s = 0; s <= segments; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(segments);
        const float angle = t * 2.0f * kPi;
        const float cx = std::cos(angle), cz = std::sin(angle);
        glm::vec3 n(cx * radialNormal, yNormal, cz * radialNormal);
        const float len = glm::length(n);
        m.vertices.push_back({{cx * radius, y, cz * radius}, len > 0 ? n / len : glm::vec3(0, 1, 0), {t, v}});
    }
}

// A flat disc cap at height y facing up (+1) or down (-1).
void Cap(MeshData& m, int segments, float radius, float y, float facing) {
    const std::uint32_t centre = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({{0, y, 0}, {0, facing, 0}, {0.5f, 0.5f}});
    const std::uint32_t first = static_cast<std::uint32_t>(m.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const float angle = static_cast<float>(s) / static_cast<float>(segments) * 2.0f * kPi;
        const float cx = std::cos(angle), cz = std::sin(angle);
        m.vertices.push_back({{cx * radius, y, cz * radius}, {0, facing, 0}, {0.5f + cx * 0.5f, 0.5f + cz * 0.5f}});
    }
    for (int s = 0; s < segments; ++s) {
        if (facing > 0)
            Triangle(m, centre, first + s + 1, first + s);
        else
            Triangle(m, centre, first + s, first + s + 1);
    }
}

// Rows of a sphere-like shape: a hemisphere cap of radius r centred at yCentre, rings from the pole
// (top when up) to the equator.
void Hemisphere(MeshData& m, int segments, int rings, float r, float yCentre, bool up) {
    for (int k = 0; k <= rings; ++k) {
        const float phi = static_cast<float>(k) / static_cast<float>(rings) * 0.5f * kPi;  // 0 at the pole
        const float ringR = std::sin(phi), ringY = std::cos(phi) * (up ? 1.0f : -1.0f);
        Ring(m, segments, ringR * r, yCentre + ringY * r, ringR, ringY,
             up ? static_cast<float>(k) / static_cast<float>(2 * rings)
                : 1.0f - static_cast<float>(k) / static_cast<float>(2 * rings));
    }
}

}  // namespace

std::optional<MeshKind> MeshKindFromName(std::string_view name) {
    if (name == "box") return MeshKind::Box;
    if (name == "sphere") return MeshKind::Sphere;
    if (name == "capsule") return MeshKind::Capsule;
    if (name == "cylinder") return MeshKind::Cylinder;
    if (name == "plane") return MeshKind::Plane;
    if (name == "quad") return MeshKind::Quad;
    if (name == "sphere_low") return MeshKind::SphereLow;
    if (name == "capsule_low") return MeshKind::CapsuleLow;
    if (name == "cylinder_low") return MeshKind::CylinderLow;
    if (name == "figure_low") return MeshKind::FigureLow;
    return std::nullopt;
}

MeshData MakeBox() {
    MeshData m;
    // Each face: its normal and two in-plane axes u, v with u x v = normal (right-handed numbers).
    const glm::vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& face : faces) {
        const glm::vec3 n = face[0], u = face[1], v = face[2];
        const std::uint32_t base = static_cast<std::uint32_t>(m.vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            m.vertices.push_back({0.5f * (n + c[0] * u + c[1] * v), n, {0.5f + 0.5f * c[0], 0.5f + 0.5f * c[1]}});
        // u x v = n, so (1,-1) -> (1,1) -> (-1,1) turns counter-clockwise around n (right-handed).
        if (glm::dot(glm::cross(u, v), n) > 0) {
            Triangle(m, base, base + 1, base + 2);
            Triangle(m, base, base + 2, base + 3);
        } else {
            Triangle(m, base, base + 2, base + 1);
            Triangle(m, base, base + 3, base + 2);
        }
    }
    return m;
}

MeshData MakeSphere(int segments, int rings) {
    MeshData m;
    for (int k = 0; k <= rings; ++k) {
        const float phi = static_cast<float>(k) / static_cast<float>(rings) * kPi;
        Ring(m, segments, 0.5f * std::sin(phi), 0.5f * std::cos(phi), std::sin(phi), std::cos(phi),
             static_cast<float>(k) / static_cast<float>(rings));
    }
    for (int k = 0; k < rings; ++k) Strip(m, k * (segments + 1), (k + 1) * (segments + 1), segments);
    return m;
}

MeshData MakeCapsule(int segments, int capRings) {
    MeshData m;
    constexpr float r = 0.5f, half = 0.5f;  // half the straight part: 2 = 2 * (half + r)
    Hemisphere(m, segments, capRings, r, half, true);
    const std::uint32_t topEquator = static_cast<std::uint32_t>(capRings * (segments + 1));
    const std::uint32_t bottomStart = static_cast<std::uint32_t>(m.vertices.size());
    // Bottom hemisphere rows from the equator down to the pole, so the rows continue the top ones.
    for (int k = capRings; k >= 0; --k) {
        const float phi = static_cast<float>(k) / static_cast<float>(capRings) * 0.5f * kPi;
        Ring(m, segments, std::sin(phi) * r, -half - std::cos(phi) * r, std::sin(phi), -std::cos(phi),
             1.0f - static_cast<float>(k) / static_cast<float>(2 * capRings));
    }
    for (int k = 0; k < capRings; ++k) Strip(m, k * (segments + 1), (k + 1) * (segments + 1), segments);
    Strip(m, topEquator, bottomStart, segments);
    for (int k = 0; k < capRings; ++k)
        Strip(m, bottomStart + k * (segments + 1), bottomStart + (k + 1) * (segments + 1), segments);
    return m;
}

MeshData MakeCylinder(int segments) {
    MeshData m;
    Ring(m, segments, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f);
    Ring(m, segments, 0.5f, -1.0f, 1.0f, 0.0f, 1.0f);
    Strip(m, 0, segments + 1, segments);
    Cap(m, segments, 0.5f, 1.0f, 1.0f);
    Cap(m, segments, 0.5f, -1.0f, -1.0f);
    return m;
}

MeshData MakePlane() {
    MeshData m;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (const auto& c : corners) m.vertices.push_back({{c[0], 0, c[1]}, {0, 1, 0}, {c[0] + 0.5f, c[1] + 0.5f}});
    Triangle(m, 0, 2, 1);
    Triangle(m, 0, 3, 2);
    return m;
}

MeshData MakeQuad() {
    MeshData m;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    // uv v runs top-down so pictures stored top row first show upright.
    for (const auto& c : corners) m.vertices.push_back({{c[0], c[1], 0}, {0, 0, -1}, {c[0] + 0.5f, 0.5f - c[1]}});
    Triangle(m, 0, 2, 1);
    Triangle(m, 0, 3, 2);
    return m;
}

MeshData MakeFigure(int segments) {
    // (height, radius) in metres of a 1.8 m figure, from the soles to the top of the head.
    constexpr float kProfile[][2] = {{0.0f, 0.0f},   {0.03f, 0.15f}, {0.85f, 0.18f}, {1.05f, 0.15f},
                                     {1.38f, 0.22f}, {1.50f, 0.08f}, {1.64f, 0.12f}, {1.80f, 0.0f}};
    constexpr float kHeight = 1.8f;
    constexpr int kRows = static_cast<int>(std::size(kProfile));
    MeshData m;
    for (int k = 0; k < kRows; ++k) {
        // The normal leans with the outline: the slope between this row's neighbours.
        const auto& below = kProfile[k > 0 ? k - 1 : k];
        const auto& above = kProfile[k + 1 < kRows ? k + 1 : k];
        const float dy = above[0] - below[0], dr = above[1] - below[1];
        Ring(m, segments, kProfile[k][1] / kHeight, kProfile[k][0] / kHeight - 0.5f, dy, -dr,
             static_cast<float>(k) / static_cast<float>(kRows - 1));
    }
    // Rows run upward, the other way round from the sphere's, so each strip is wound reversed.
    for (int k = 0; k + 1 < kRows; ++k)
        Strip(m, static_cast<std::uint32_t>((k + 1) * (segments + 1)), static_cast<std::uint32_t>(k * (segments + 1)),
              segments);
    return m;
}

MeshData MakeMesh(MeshKind kind) {
    switch (kind) {
        case MeshKind::Box:
            return MakeBox();
        case MeshKind::Sphere:
            return MakeSphere();
        case MeshKind::Capsule:
            return MakeCapsule();
        case MeshKind::Cylinder:
            return MakeCylinder();
        case MeshKind::Plane:
            return MakePlane();
        case MeshKind::Quad:
            return MakeQuad();
        case MeshKind::SphereLow:
            return MakeSphere(8, 6);
        case MeshKind::CapsuleLow:
            return MakeCapsule(8, 2);
        case MeshKind::CylinderLow:
            return MakeCylinder(8);
        case MeshKind::FigureLow:
            return MakeFigure();
        case MeshKind::Count:
            break;
    }
    return {};
}

}  // namespace echo
