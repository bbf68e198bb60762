#include "platform/physics/static_query_tree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/object.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Boxes are a little larger than their shapes, as Bullet's are, so that grazing rays are still tested.
constexpr float kBoxMargin = 0.02f;
// Colliders tested one by one before a rebuild is worth it.
constexpr std::size_t kMaxLoose = 16;

}  // namespace

void StaticQueryTree::Clear() {
    for (Shape& shape : shapes_) {
        if (shape.record) shape.record->treeIndex = -1;
    }
    boxes_.clear();
    shapes_.clear();
    leafOf_.clear();
    nodes_.clear();
    built_ = 0;
    removed_ = 0;
}

StaticQueryTree::Box StaticQueryTree::BoxOf(const ColliderRecord& r) const {
    btVector3 lo, hi;
    r.shape->getAabb(r.object->getWorldTransform(), lo, hi);
    const glm::vec3 margin(kBoxMargin);
    return {ToGlm(lo) - margin, ToGlm(hi) + margin};
}

void StaticQueryTree::Add(ColliderRecord& r) {
    if (r.treeIndex >= 0) return;
    Shape shape;
    shape.placed = r.object->getWorldTransform();
    shape.dims = r.dims;
    shape.kind = r.key.kind;
    shape.record = &r;
    shape.collider = r.collider;
    shape.object = &r.collider->GetObject();
    r.treeIndex = static_cast<std::int32_t>(shapes_.size());
    shapes_.push_back(shape);
    boxes_.push_back(BoxOf(r));
}

void StaticQueryTree::Remove(ColliderRecord& r) {
    if (r.treeIndex < 0) return;
    shapes_[static_cast<std::size_t>(r.treeIndex)].record = nullptr;
    r.treeIndex = -1;
    ++removed_;
}

void StaticQueryTree::Update(ColliderRecord& r) {
    if (r.treeIndex < 0) return;
    const auto at = static_cast<std::size_t>(r.treeIndex);
    shapes_[at].placed = r.object->getWorldTransform();
    boxes_[at] = BoxOf(r);
    if (at < built_) Refit(at);
}

bool StaticQueryTree::NeedsRebuild() const {
    return shapes_.size() - built_ > kMaxLoose || (removed_ > 64 && removed_ * 4 > shapes_.size());
}

StaticQueryTree::Box StaticQueryTree::NodeBox(const Node& node) const {
    Box box{{node.lo[0][0], node.lo[1][0], node.lo[2][0]}, {node.hi[0][0], node.hi[1][0], node.hi[2][0]}};
    for (int k = 1; k < node.count; ++k) {
        for (int i = 0; i < 3; ++i) {
            box.lo[i] = std::min(box.lo[i], node.lo[i][k]);
            box.hi[i] = std::max(box.hi[i], node.hi[i][k]);
        }
    }
    return box;
}

void StaticQueryTree::SetSlot(Node& node, int slot, const Box& box) {
    for (int i = 0; i < 3; ++i) {
        node.lo[i][slot] = box.lo[i];
        node.hi[i][slot] = box.hi[i];
    }
}

void StaticQueryTree::Refit(std::size_t shape) {
    // The shape's slot, then each ancestor's slot from the boxes of its children.
    const Leaf leaf = leafOf_[shape];
    SetSlot(nodes_[static_cast<std::size_t>(leaf.node)], leaf.slot, boxes_[shape]);
    for (std::int32_t node = leaf.node; nodes_[static_cast<std::size_t>(node)].parent >= 0;) {
        const Node& inner = nodes_[static_cast<std::size_t>(node)];
        const std::int32_t parent = inner.parent;
        SetSlot(nodes_[static_cast<std::size_t>(parent)], inner.slot, NodeBox(inner));
        node = parent;
    }
}

void StaticQueryTree::Build() {
    // Only the live shapes, in their present order (the same scene always builds the same tree).
    std::vector<Box> boxes;
    std::vector<Shape> shapes;
    boxes.reserve(shapes_.size() - removed_);
    shapes.reserve(shapes_.size() - removed_);
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        if (!shapes_[i].record) continue;
        boxes.push_back(boxes_[i]);
        shapes.push_back(shapes_[i]);
    }
    const auto count = static_cast<std::int32_t>(shapes.size());
    nodes_.clear();
    std::vector<std::int32_t> order(shapes.size());
    std::iota(order.begin(), order.end(), 0);
    if (count > 0) {
        std::vector<glm::vec3> centres(shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) centres[i] = (boxes[i].lo + boxes[i].hi) * 0.5f;
        // About one node per three shapes.
        nodes_.reserve(shapes.size() / 2 + 1);
        BuildNode(0, count, -1, -1, order, boxes, centres);
    }
    boxes_.resize(shapes.size());
    shapes_.resize(shapes.size());
    leafOf_.assign(shapes.size(), Leaf{});
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto from = static_cast<std::size_t>(order[k]);
        boxes_[k] = boxes[from];
        shapes_[k] = shapes[from];
        shapes_[k].record->treeIndex = static_cast<std::int32_t>(k);
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        const Node& node = nodes_[n];
        for (int k = 0; k < node.count; ++k) {
            if (node.child[k] >= 0) continue;
            leafOf_[static_cast<std::size_t>(~node.child[k])] = {static_cast<std::int32_t>(n), k};
        }
    }
    built_ = shapes_.size();
    removed_ = 0;
}

// Makes a node over the shapes order[begin, end) (at least one): the range is halved at the median
// of the centres along their longest extent, the larger half again, until there are four parts; a
// part of one shape is a child slot of its own, a larger one a child node. Positions in order are
// the shapes' final indices.
std::int32_t StaticQueryTree::BuildNode(std::int32_t begin, std::int32_t end, std::int32_t parent, std::int32_t slot,
                                        std::vector<std::int32_t>& order, const std::vector<Box>& boxes,
                                        const std::vector<glm::vec3>& centres) {
    const auto self = static_cast<std::int32_t>(nodes_.size());
    nodes_.emplace_back();
    nodes_.back().parent = parent;
    nodes_.back().slot = slot;

    struct Part {
        std::int32_t begin, end;
    };
    Part parts[kWidth] = {{begin, end}};
    int count = 1;
    while (count < kWidth) {
        int widest = -1;
        for (int k = 0; k < count; ++k) {
            const std::int32_t size = parts[k].end - parts[k].begin;
            if (size > 1 && (widest < 0 || size > parts[widest].end - parts[widest].begin)) widest = k;
        }
        if (widest < 0) break;
        const Part part = parts[widest];
        glm::vec3 lo = centres[static_cast<std::size_t>(order[static_cast<std::size_t>(part.begin)])];
        glm::vec3 hi = lo;
        for (std::int32_t k = part.begin + 1; k < part.end; ++k) {
            const glm::vec3& c = centres[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
            lo = glm::min(lo, c);
            hi = glm::max(hi, c);
        }
        const glm::vec3 extent = hi - lo;
        const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
        const std::int32_t mid = part.begin + (part.end - part.begin) / 2;
        std::nth_element(order.begin() + part.begin, order.begin() + mid, order.begin() + part.end,
                         [&](std::int32_t a, std::int32_t b) {
                             const float ca = centres[static_cast<std::size_t>(a)][axis];
                             const float cb = centres[static_cast<std::size_t>(b)][axis];
                             return ca < cb || (ca == cb && a < b);
                         });
        for (int k = count; k > widest + 1; --k) parts[k] = parts[k - 1];
        parts[widest] = {part.begin, mid};
        parts[widest + 1] = {mid, part.end};
        ++count;
    }

    // Unused slots hold a far point as well as being masked off.
    const Box far{glm::vec3(1e30f), glm::vec3(1e30f)};
    for (int k = 0; k < kWidth; ++k) SetSlot(nodes_[static_cast<std::size_t>(self)], k, far);
    nodes_[static_cast<std::size_t>(self)].count = count;
    for (int k = 0; k < count; ++k) {
        const Part part = parts[k];
        Box box = boxes[static_cast<std::size_t>(order[static_cast<std::size_t>(part.begin)])];
        for (std::int32_t i = part.begin + 1; i < part.end; ++i) {
            const Box& b = boxes[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            box.lo = glm::min(box.lo, b.lo);
            box.hi = glm::max(box.hi, b.hi);
        }
        const std::int32_t child =
            part.end - part.begin == 1 ? ~part.begin : BuildNode(part.begin, part.end, self, k, order, boxes, centres);
        Node& node = nodes_[static_cast<std::size_t>(self)];
        node.child[k] = child;
        SetSlot(node, k, box);
    }
    return self;
}

glm::vec3 StaticQueryTree::Inverse(const glm::vec3& direction) {
    // A zero component gives a large finite inverse, so that slab tests stay free of NaN.
    glm::vec3 inverse;
    for (int i = 0; i < 3; ++i) inverse[i] = std::abs(direction[i]) < 1e-18f ? 1e18f : 1.0f / direction[i];
    return inverse;
}

}  // namespace echo::physics_detail
