// Trigger volumes: after each step every part of a body is tested against the trigger volumes its
// bounds touch, by exact shape overlap (bounding boxes alone report early, late and near misses).
// A part that moved farther than half its size in the step is also swept, so a fast pass through a
// thin trigger still gives one enter and one leave. Changes against the previous step become events.

#include <algorithm>

#include "platform/core/object.h"
#include "platform/physics/physics_world_impl.h"

namespace echo::physics_detail {
namespace {

// Results are appended and never cleared here, so the caller empties the vector before each query.
// A hit means overlapping bounds and no more; the exact test follows in UpdateTriggers.
struct CollectObjects final : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*>* out = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

// The sweep asks for a yes or no, so any reported hit will do and its fraction along the path is
// not kept.
struct AnySweepHit final : btCollisionWorld::ConvexResultCallback {
    bool hit = false;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override {
        hit = true;
        return result.m_hitFraction;
    }
};

// Both tests are needed: the token may be gone, or still be held by someone after it has stopped
// reporting alive.
bool Alive(const std::weak_ptr<LifeToken>& life) {
    const auto token = life.lock();
    return token && token->Alive();
}

// The pair key and its two sides: the trigger first (the earlier one when both are triggers).
PairKey OrderPair(ColliderRecord*& first, ColliderRecord*& second) {
    // Swaps the caller's own pointers. A solid of order 3 and a trigger of order 7 give {7, 3};
    // triggers of order 5 and 2 give {2, 5} whichever side asks, so a pair has one key.
    if (!first->IsTrigger() || (second->IsTrigger() && second->order < first->order)) std::swap(first, second);
    return {first->order, second->order};
}

template <class Pair>
bool HasKey(const std::vector<Pair>& pairs, const PairKey& key) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) { return p.key == key; });
}

}  // namespace

TriggerEvent TriggerTracker::MakeEvent(bool enter, const ColliderRecord& trigger, const ColliderRecord& other) {
    TriggerEvent e;
    e.enter = enter;
    e.triggerObject = &trigger.collider->GetObject();
    e.otherObject = &other.collider->GetObject();
    e.triggerLife = e.triggerObject->Life();
    e.otherLife = e.otherObject->Life();
    if (trigger.ownerRb && &trigger.ownerRb->GetObject() != e.triggerObject) {
        e.triggerBodyObject = &trigger.ownerRb->GetObject();
        e.triggerBodyLife = e.triggerBodyObject->Life();
    }
    if (other.ownerRb && &other.ownerRb->GetObject() != e.otherObject) {
        e.otherBodyObject = &other.ownerRb->GetObject();
        e.otherBodyLife = e.otherBodyObject->Life();
    }
    return e;
}

bool TriggerTracker::Inside(const PairKey& key) const {
    auto it = std::lower_bound(inside_.begin(), inside_.end(), key,
                               [](const Pair& p, const PairKey& k) { return p.key < k; });
    return it != inside_.end() && it->key == key;
}

void TriggerTracker::EndPairsOf(const ColliderRecord& r, std::vector<TriggerEvent>* out) {
    for (auto it = inside_.begin(); it != inside_.end();) {
        if (it->first == &r || it->second == &r) {
            out->push_back(MakeEvent(false, *it->first, *it->second));
            it = inside_.erase(it);
        } else {
            ++it;
        }
    }
}

void TriggerTracker::Clear() {
    inside_.clear();
    events_.clear();
}

void TriggerTracker::Update(const std::vector<BodyRecord*>& simulated, TriggerWorld& triggers,
                            btBroadphaseInterface& statics, const LayerMatrix& layers) {
    // Trigger parts follow their bodies (those of query-only bodies did in their step; such bodies
    // touch no layer, so they have no pairs either).
    for (BodyRecord* bp : simulated) {
        if (!bp->inSim) continue;
        const btTransform& placed = bp->body->getWorldTransform();
        for (ColliderRecord* part : bp->parts) {
            if (!part->inSim || !part->IsTrigger()) continue;
            triggers.Follow(*part->object, placed * part->local);
        }
    }

    now_.clear();
    passed_.clear();
    CollectObjects collect;
    collect.out = &candidates_;

    auto consider = [&](ColliderRecord* part, ColliderRecord* other, const btTransform& start, const btTransform& end,
                        bool swept) {
        if (!other || other == part || !other->inSim) return;
        if (other->body && other->body == part->body) return;
        if (!layers.Collide(part->layer, other->layer)) return;
        ColliderRecord* first = part;
        ColliderRecord* second = other;
        const PairKey key = OrderPair(first, second);
        if (HasKey(now_, key)) return;
        if (triggers.Overlap(*part->object, *other->object)) {
            now_.push_back({key, first, second});
            return;
        }
        if (!swept || Inside(key)) return;
        AnySweepHit sweep;
        btCollisionWorld::objectQuerySingle(static_cast<const btConvexShape*>(part->shape.get()), start, end,
                                            other->object.get(), other->object->getCollisionShape(),
                                            other->object->getWorldTransform(), sweep, 0.0f);
        if (sweep.hit && !HasKey(passed_, key)) passed_.push_back({key, first, second});
    };

    for (BodyRecord* bp : simulated) {
        BodyRecord& b = *bp;
        if (!b.inSim) continue;
        const btTransform& placed = b.body->getWorldTransform();
        for (ColliderRecord* part : b.parts) {
            if (!part->inSim) continue;
            const bool partTouchesTriggers = triggers.Touches(layers.Row(part->layer));
            if (!partTouchesTriggers && !part->IsTrigger()) continue;
            const btTransform end = placed * part->local;
            const btTransform start = b.before * part->local;
            const bool swept =
                part->shape->isConvex() && (end.getOrigin() - start.getOrigin()).length() > part->innerRadius * 0.5f;
            if (!part->IsTrigger()) part->object->setWorldTransform(end);
            btVector3 lo, hi;
            part->shape->getAabb(end, lo, hi);
            if (swept) {
                btVector3 lo0, hi0;
                part->shape->getAabb(start, lo0, hi0);
                lo.setMin(lo0);
                hi.setMax(hi0);
            }
            if (partTouchesTriggers) {
                candidates_.clear();
                triggers.Candidates(lo, hi, collect);
                for (const btCollisionObject* object : candidates_) {
                    consider(part, RecordOf(object, -1), start, end, swept);
                }
            }
            if (part->IsTrigger()) {
                // A moving trigger also meets static solid colliders (bodies find it themselves).
                candidates_.clear();
                statics.aabbTest(lo, hi, collect);
                for (const btCollisionObject* object : candidates_) {
                    if (object->getUserIndex() != kUserCollider) continue;
                    consider(part, RecordOf(object, -1), start, end, swept);
                }
            }
        }
    }

    // Leaves, then enters, then passes through within the step; each in pair order.
    auto byKey = [](const Pair& a, const Pair& b) { return a.key < b.key; };
    std::sort(now_.begin(), now_.end(), byKey);
    for (const Pair& pair : inside_) {
        if (!HasKey(now_, pair.key)) events_.push_back(MakeEvent(false, *pair.first, *pair.second));
    }
    for (const Pair& pair : now_) {
        if (!Inside(pair.key)) events_.push_back(MakeEvent(true, *pair.first, *pair.second));
    }
    std::sort(passed_.begin(), passed_.end(), byKey);
    for (const Pair& pair : passed_) {
        if (HasKey(now_, pair.key)) continue;
        events_.push_back(MakeEvent(true, *pair.first, *pair.second));
        events_.push_back(MakeEvent(false, *pair.first, *pair.second));
    }
    inside_.swap(now_);
}

void TriggerTracker::Send(World* world, const TriggerEvent& e) {
    if (!world) return;
    auto call = [&](Object* target, const std::weak_ptr<LifeToken>& targetLife, Object* other,
                    const std::weak_ptr<LifeToken>& otherLife) {
        if (!target || !Alive(targetLife) || !Alive(otherLife)) return;
        if (e.enter) {
            world->SendTriggerEnter(*target, *other);
        } else {
            world->SendTriggerLeave(*target, *other);
        }
    };
    call(e.triggerObject, e.triggerLife, e.otherObject, e.otherLife);
    call(e.triggerBodyObject, e.triggerBodyLife, e.otherObject, e.otherLife);
    call(e.otherObject, e.otherLife, e.triggerObject, e.triggerLife);
    call(e.otherBodyObject, e.otherBodyLife, e.triggerObject, e.triggerLife);
}

void TriggerTracker::DeliverLeaves(std::vector<TriggerEvent>& leaves, World* world) {
    // Inside a dispatch the leaves queue behind the events being sent; otherwise they go at once.
    for (TriggerEvent& e : leaves) {
        if (dispatching_) {
            events_.push_back(std::move(e));
        } else {
            Send(world, e);
        }
    }
}

void TriggerTracker::Dispatch(World* world) {
    if (dispatching_) return;
    dispatching_ = true;
    // Handlers may switch colliders off; their leaves join the end of this list.
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const TriggerEvent e = events_[i];
        Send(world, e);
    }
    events_.clear();
    dispatching_ = false;
}

}  // namespace echo::physics_detail
