#include "platform/render/mesh_data.h"

#include <cmath>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

namespace echo {
namespace {

struct MeshCase {
    const char* name;
    MeshData data;
    std::size_t vertices;
    std::size_t triangles;
    // False for the plane and the quad, which are single sheets with a border.
    bool closed;
    glm::vec3 extent;  // full size along each axis
};

std::vector<MeshCase> Cases() {
    return {
        {"box", MakeBox(), 24, 12, true, {1, 1, 1}},
        {"sphere", MakeSphere(8, 4), 9 * 5, 8 * 4 * 2, true, {1, 1, 1}},
        {"capsule", MakeCapsule(8, 3), 9 * 8, 8 * 7 * 2, true, {1, 2, 1}},
        {"cylinder", MakeCylinder(8), 18 + 2 * 10, 16 + 2 * 8, true, {1, 2, 1}},
        {"plane", MakePlane(), 4, 2, false, {1, 0, 1}},
        {"quad", MakeQuad(), 4, 2, false, {1, 1, 0}},
        // Six around (corners at 0°, 60°, …): as wide as the shoulders along x, cos 30° of it along z.
        {"figure", MakeFigure(6), 8 * 7, 7 * 6 * 2, true, {0.44f / 1.8f, 1, 0.44f / 1.8f * 0.8660254f}},
    };
}

// Positions welded to a grid so seams with split normals count as one corner.
using Key = std::tuple<long, long, long>;
Key Weld(const glm::vec3& p) {
    // Rounds to steps of 0.0001, so 0.5 and 0.50001 both become 5000 and tiny float differences do
    // not split a corner.
    return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
}

TEST(MeshDataTest, ShapesHaveTheirCountsSizesUnitNormalsAndOutwardFaces) {
    for (const MeshCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.data.vertices.size(), c.vertices);
        // Asserted because the loop below reads indices in threes and a remainder would take it
        // past the end.
        ASSERT_EQ(c.data.indices.size() % 3, 0u);
        EXPECT_EQ(c.data.indices.size() / 3, c.triangles);
        // The bounds start inside out, so the first vertex replaces both.
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : c.data.vertices) {
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(hi[axis] - lo[axis], c.extent[axis], 1e-4f);
        EXPECT_NEAR(glm::length(hi + lo), 0.0f, 1e-4f) << "centred on the origin";

        for (std::size_t k = 0; k < c.data.indices.size(); k += 3) {
            for (int j = 0; j < 3; ++j) ASSERT_LT(c.data.indices[k + j], c.data.vertices.size());
            const MeshVertex& a = c.data.vertices[c.data.indices[k]];
            const MeshVertex& b = c.data.vertices[c.data.indices[k + 1]];
            const MeshVertex& d = c.data.vertices[c.data.indices[k + 2]];
            const glm::vec3 cross = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(cross) < 1e-7f) continue;  // the pole rows of round shapes
            // Stored winding is counter-clockwise on screen for faces seen from outside: with the
            // left-handed view that is a cross product against the outward normal.
            const glm::vec3 normal = a.normal + b.normal + d.normal;
            EXPECT_LT(glm::dot(cross, normal), 0.0f) << "triangle " << k / 3;
        }
    }
}

TEST(MeshDataTest, ClosedShapesShareEveryEdgeWithExactlyOneOtherTriangle) {
    for (const MeshCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::map<std::pair<Key, Key>, int> directed;
        for (std::size_t k = 0; k < c.data.indices.size(); k += 3) {
            Key corner[3];
            for (int j = 0; j < 3; ++j) corner[j] = Weld(c.data.vertices[c.data.indices[k + j]].position);
            if (corner[0] == corner[1] || corner[1] == corner[2] || corner[2] == corner[0])
                continue;  // the zero-area triangles at the poles of round shapes
            // Edges are counted by direction: where two triangles with matching winding meet, one
            // runs from A to B and the other from B to A.
            for (int j = 0; j < 3; ++j) ++directed[{corner[j], corner[(j + 1) % 3]}];
        }
        int open = 0;
        for (const auto& [edge, count] : directed) {
            EXPECT_EQ(count, 1) << "an edge used twice the same way";
            // An edge without its reverse lies on a border. The plane's two triangles have six
            // directed edges; the diagonal's two pair up and four stay open.
            if (!directed.count({edge.second, edge.first})) ++open;
        }
        if (c.closed)
            EXPECT_EQ(open, 0);
        else
            EXPECT_GT(open, 0);
    }
}

TEST(MeshDataTest, NamesMapToShapesAndUnknownNamesToNothing) {
    EXPECT_EQ(MeshKindFromName("box"), MeshKind::Box);
    EXPECT_EQ(MeshKindFromName("capsule"), MeshKind::Capsule);
    EXPECT_EQ(MeshKindFromName("plane"), MeshKind::Plane);
    EXPECT_EQ(MeshKindFromName("figure_low"), MeshKind::FigureLow);
    EXPECT_FALSE(MeshKindFromName("Box").has_value());
    EXPECT_FALSE(MeshKindFromName("").has_value());
}

}  // namespace
}  // namespace echo
