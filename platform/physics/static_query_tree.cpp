#include "platform/physics/static_query_tree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/core/object.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Shapes per leaf: a leaf's boxes share a cache line or two.
constexpr std::int32_t kLeafSize = 4;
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
    parents_.clear();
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
    if (at < built_) Refit(leafOf_[at]);
}

bool StaticQueryTree::NeedsRebuild() const {
    return shapes_.size() - built_ > kMaxLoose || (removed_ > 64 && removed_ * 4 > shapes_.size());
}

void StaticQueryTree::Refit(std::int32_t index) {
    // The leaf from its shapes, then each ancestor from its two children.
    Node& leaf = nodes_[static_cast<std::size_t>(index)];
    Box box = boxes_[static_cast<std::size_t>(leaf.first)];
    for (std::int32_t i = leaf.first + 1; i < leaf.first + leaf.count; ++i) {
        box.lo = glm::min(box.lo, boxes_[static_cast<std::size_t>(i)].lo);
        box.hi = glm::max(box.hi, boxes_[static_cast<std::size_t>(i)].hi);
    }
    leaf.box = box;
    for (std::int32_t node = parents_[static_cast<std::size_t>(index)]; node >= 0;
         node = parents_[static_cast<std::size_t>(node)]) {
        Node& inner = nodes_[static_cast<std::size_t>(node)];
        const Box& a = nodes_[static_cast<std::size_t>(inner.first)].box;
        const Box& b = nodes_[static_cast<std::size_t>(inner.first + 1)].box;
        inner.box = {glm::min(a.lo, b.lo), glm::max(a.hi, b.hi)};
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
    parents_.clear();
    std::vector<std::int32_t> order(shapes.size());
    std::iota(order.begin(), order.end(), 0);
    if (count > 0) {
        std::vector<glm::vec3> centres(shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) centres[i] = (boxes[i].lo + boxes[i].hi) * 0.5f;
        boxes_ = boxes;  // BuildRange reads the boxes in their old order
        nodes_.reserve(shapes.size());
        nodes_.emplace_back();
        parents_.push_back(-1);
        BuildRange(0, 0, count, order, centres);
    }
    boxes_.resize(shapes.size());
    shapes_.resize(shapes.size());
    leafOf_.assign(shapes.size(), -1);
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto from = static_cast<std::size_t>(order[k]);
        boxes_[k] = boxes[from];
        shapes_[k] = shapes[from];
        shapes_[k].record->treeIndex = static_cast<std::int32_t>(k);
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        const Node& node = nodes_[n];
        for (std::int32_t i = node.first; node.count > 0 && i < node.first + node.count; ++i) {
            leafOf_[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(n);
        }
    }
    built_ = shapes_.size();
    removed_ = 0;
}

// Fills node self with the shapes order[begin, end): a leaf when few, else two children split at
// the median of the centres along their longest extent.
void StaticQueryTree::BuildRange(std::int32_t self, std::int32_t begin, std::int32_t end,
                                 std::vector<std::int32_t>& order, const std::vector<glm::vec3>& centres) {
    Box box = boxes_[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])];
    glm::vec3 lo = centres[static_cast<std::size_t>(order[static_cast<std::size_t>(begin)])];
    glm::vec3 hi = lo;
    for (std::int32_t k = begin + 1; k < end; ++k) {
        const auto i = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
        box.lo = glm::min(box.lo, boxes_[i].lo);
        box.hi = glm::max(box.hi, boxes_[i].hi);
        lo = glm::min(lo, centres[i]);
        hi = glm::max(hi, centres[i]);
    }
    nodes_[static_cast<std::size_t>(self)].box = box;
    if (end - begin <= kLeafSize) {
        nodes_[static_cast<std::size_t>(self)].first = begin;
        nodes_[static_cast<std::size_t>(self)].count = end - begin;
        return;
    }
    const glm::vec3 extent = hi - lo;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const std::int32_t mid = begin + (end - begin) / 2;
    std::nth_element(order.begin() + begin, order.begin() + mid, order.begin() + end,
                     [&](std::int32_t a, std::int32_t b) {
                         const float ca = centres[static_cast<std::size_t>(a)][axis];
                         const float cb = centres[static_cast<std::size_t>(b)][axis];
                         return ca < cb || (ca == cb && a < b);
                     });
    const auto child = static_cast<std::int32_t>(nodes_.size());
    nodes_.resize(nodes_.size() + 2);
    parents_.push_back(self);
    parents_.push_back(self);
    nodes_[static_cast<std::size_t>(self)].first = child;
    nodes_[static_cast<std::size_t>(self)].count = 0;
    BuildRange(child, begin, mid, order, centres);
    BuildRange(child + 1, mid, end, order, centres);
}

glm::vec3 StaticQueryTree::Inverse(const glm::vec3& direction) {
    // A zero component gives a large finite inverse, so that slab tests stay free of NaN.
    glm::vec3 inverse;
    for (int i = 0; i < 3; ++i) inverse[i] = std::abs(direction[i]) < 1e-18f ? 1e18f : 1.0f / direction[i];
    return inverse;
}

}  // namespace echo::physics_detail
