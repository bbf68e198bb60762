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

// Counts a contact point as overlap only at negative distance: shapes that just touch, or are
// still a gap apart, leave hit false.
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    bool hit = false;
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() < 0.0f) hit = true;
        return 0.0f;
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

}  // namespace

// The life tokens are taken now because the event may wait in a queue while handlers destroy
// objects. A body's object is filled in only when it differs from the collider's, so one object is
// not told twice.
TriggerEvent WorldImpl::MakeEvent(bool enter, const ColliderRecord& trigger, const ColliderRecord& other) const {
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

// Has to run while both records still exist: the pairs hold raw pointers and the events are built
// from them. Ended pairs are erased at once, so a second call for the same record, as through
// SetMembership, adds no second leave.
void WorldImpl::EndPairsOf(const ColliderRecord& r, std::vector<TriggerEvent>* out) {
    for (auto it = pairs.inside.begin(); it != pairs.inside.end();) {
        if (it->second.first == &r || it->second.second == &r) {
            out->push_back(MakeEvent(false, *it->second.first, *it->second.second));
            it = pairs.inside.erase(it);
        } else {
            ++it;
        }
    }
}

// Builds the set of pairs overlapping at the end of the step, compares it with the set kept from
// the step before, and queues the differences. Nothing is sent here; Dispatch does that.
void WorldImpl::UpdateTriggers() {
    // Trigger parts follow their bodies (those of query-only bodies did in StepQueryOnly; such bodies
    // touch no layer, so they have no pairs either).
    for (BodyRecord* bp : simulated) {
        if (!bp->inSim) continue;
        const btTransform& placed = bp->body->getWorldTransform();
        // Done for all simulated bodies before any pair is tested, so that a trigger on a later
        // body is already in its new place, bounds included, when an earlier body looks for it.
        for (ColliderRecord* part : bp->parts) {
            if (!part->inSim || !part->IsTrigger()) continue;
            part->object->setWorldTransform(placed * part->local);
            triggerWorld.world->updateSingleAabb(part->object.get());
        }
    }

    // Keyed by creation order, so walking the map gives the same event order whatever the records'
    // addresses.
    std::map<PairKey, std::pair<ColliderRecord*, ColliderRecord*>> now;
    std::vector<std::pair<ColliderRecord*, ColliderRecord*>> passed;
    std::vector<const btCollisionObject*> candidates;
    CollectObjects collect;
    collect.out = &candidates;

    auto consider = [&](ColliderRecord* part, ColliderRecord* other, const btTransform& start, const btTransform& end,
                        bool swept) {
        if (!other || other == part || !other->inSim) return;
        // Parts of one body never pair with each other. The null check keeps colliders without a
        // body in play.
        if (other->body && other->body == part->body) return;
        if (!LayersCollide(part->layer, other->layer)) return;
        ColliderRecord* first = part;
        ColliderRecord* second = other;
        const PairKey key = OrderPair(first, second);
        // Two moving triggers find each other from both sides; the second find ends here.
        if (now.count(key)) return;
        PenetrationCallback overlap;
        triggerWorld.world->contactPairTest(part->object.get(), other->object.get(), overlap);
        if (overlap.hit) {
            now.emplace(key, std::make_pair(first, second));
            return;
        }
        // A pair that was inside last step and no longer overlaps gets its plain leave below;
        // sweeping it could add a needless enter and leave.
        if (!swept || pairs.inside.count(key)) return;
        AnySweepHit sweep;
        // The cast to a convex shape holds because swept is set only for convex parts. The part
        // travels from start to end while the other object stays at its current place.
        btCollisionWorld::objectQuerySingle(static_cast<const btConvexShape*>(part->shape.get()), start, end,
                                            other->object.get(), other->object->getCollisionShape(),
                                            other->object->getWorldTransform(), sweep, 0.0f);
        if (sweep.hit) {
            auto known = std::find_if(passed.begin(), passed.end(),
                                      [&](const auto& p) { return p.first == first && p.second == second; });
            if (known == passed.end()) passed.emplace_back(first, second);
        }
    };

    for (BodyRecord* bp : simulated) {
        BodyRecord& b = *bp;
        if (!b.inSim) continue;
        const btTransform& placed = b.body->getWorldTransform();
        for (ColliderRecord* part : b.parts) {
            if (!part->inSim) continue;
            // Tests the part's row of the layer matrix against the layers holding triggers. With
            // triggers on layers 1 and 4 the bits are 18; a solid part whose row has neither bit
            // is skipped before any bounds are computed.
            const bool partTouchesTriggers =
                (collideMask[static_cast<std::size_t>(part->layer)] & triggerWorld.layers) != 0;
            if (!partTouchesTriggers && !part->IsTrigger()) continue;
            const btTransform end = placed * part->local;
            const btTransform start = b.before * part->local;
            // With an inner radius of 0.4 the limit is 0.2: a move of 0.3 is swept, one of 0.15 is
            // not. Distance is measured between the part's origins, so a spin on the spot does not
            // count.
            const bool swept =
                part->shape->isConvex() && (end.getOrigin() - start.getOrigin()).length() > part->innerRadius * 0.5f;
            // Trigger parts were placed in the first loop; a solid part's own object is moved
            // here, or the contact test would use an old position.
            if (!part->IsTrigger()) part->object->setWorldTransform(end);
            btVector3 lo, hi;
            part->shape->getAabb(end, lo, hi);
            if (swept) {
                btVector3 lo0, hi0;
                part->shape->getAabb(start, lo0, hi0);
                // Bounds of both ends joined, so that objects lying between them become candidates
                // too.
                lo.setMin(lo0);
                hi.setMax(hi0);
            }
            if (partTouchesTriggers) {
                candidates.clear();
                triggerWorld.broadphase->aabbTest(lo, hi, collect);
                for (const btCollisionObject* object : candidates) {
                    consider(part, RecordOf(object, -1), start, end, swept);
                }
            }
            if (part->IsTrigger()) {
                // A moving trigger also meets static solid colliders (bodies find it themselves).
                candidates.clear();
                sim.broadphase->aabbTest(lo, hi, collect);
                for (const btCollisionObject* object : candidates) {
                    if (object->getUserIndex() != kUserCollider) continue;
                    consider(part, RecordOf(object, -1), start, end, swept);
                }
            }
        }
    }

    // Leaves, then enters, then passes through within the step; each in pair order.
    for (const auto& [key, pair] : pairs.inside) {
        // These records are still valid: one that is removed takes its pairs out through
        // EndPairsOf first.
        if (!now.count(key)) pairs.events.push_back(MakeEvent(false, *pair.first, *pair.second));
    }
    for (const auto& [key, pair] : now) {
        if (!pairs.inside.count(key)) pairs.events.push_back(MakeEvent(true, *pair.first, *pair.second));
    }
    // Sweeps were recorded in body and part order; this puts them in the same pair order as the
    // maps.
    std::sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a.first->order, a.second->order) < std::make_pair(b.first->order, b.second->order);
    });
    for (const auto& [first, second] : passed) {
        // A pair may be swept from one side and found overlapping from the other; it then counts
        // as inside, not as a pass.
        if (now.count({first->order, second->order})) continue;
        pairs.events.push_back(MakeEvent(true, *first, *second));
        pairs.events.push_back(MakeEvent(false, *first, *second));
    }
    // Replaced last, since the loops above still compare with the old set. Passes are not stored,
    // so the next step treats them as outside.
    pairs.inside = std::move(now);
}

// Up to four calls: each side's collider object, then its body's object if separate. All are given
// the other side's collider object, not its body. Lives are checked again before each call because
// the handler before it may have destroyed either object.
void WorldImpl::Send(const TriggerEvent& e) {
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

void WorldImpl::Dispatch() {
    // A handler that gets back here returns at once; the outer loop reaches whatever was queued
    // meanwhile.
    if (pairs.dispatching) return;
    pairs.dispatching = true;
    // Handlers may switch colliders off; their leaves join the end of this list.
    for (std::size_t i = 0; i < pairs.events.size(); ++i) {
        // Copied, not referenced: a handler can append to the list, and the vector may then move
        // its elements during Send.
        const TriggerEvent e = pairs.events[i];
        Send(e);
    }
    pairs.events.clear();
    pairs.dispatching = false;
}

}  // namespace echo::physics_detail
