#pragma once
// A headless world with physics attached, stepped one 0.02 s physics step per frame, and helpers
// that build collider objects and record trigger events.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/object.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace echo::testing {

/// Writes "<object> enter|leave <other>" for every trigger callback its object gets.
class TriggerLog final : public Component {
public:
    std::vector<std::string>* lines = nullptr;
    void OnTriggerEnter(Object& other) override { lines->push_back(GetObject().Name() + " enter " + other.Name()); }
    void OnTriggerLeave(Object& other) override { lines->push_back(GetObject().Name() + " leave " + other.Name()); }
};

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() { physics.Attach(world); }

    /// Runs n frames of exactly one physics step each.
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) world.Frame();
    }
    Object* Make(const std::string& name, glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
        Object* o = world.CreateObject(name);
        o->GetTransform().SetWorldPosition(position);
        o->GetTransform().SetLocalScale(scale);
        return o;
    }
    BoxCollider* Box(const std::string& name, glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f),
                     bool trigger = false) {
        auto* box = Make(name, position, scale)->AddComponent<BoxCollider>();
        box->isTrigger = trigger;
        return box;
    }
    SphereCollider* Sphere(const std::string& name, glm::vec3 position, float radius, bool trigger = false) {
        Object* o = Make(name, position);
        auto* sphere = o->AddComponent<SphereCollider>();
        sphere->radius = radius;
        sphere->isTrigger = trigger;
        return sphere;
    }
    /// A dynamic body with a sphere collider, gravity off unless asked.
    Rigidbody* Ball(const std::string& name, glm::vec3 position, float radius, bool gravity = false) {
        SphereCollider* sphere = Sphere(name, position, radius);
        auto* body = sphere->GetObject().AddComponent<Rigidbody>();
        body->useGravity = gravity;
        return body;
    }
    /// Records the object's trigger callbacks in lines.
    void Listen(Object& o) { o.AddComponent<TriggerLog>()->lines = &lines; }

    ManualClock clock{0.02};
    World world{&clock};
    PhysicsWorld physics;  // goes before the world
    std::vector<std::string> lines;
};

}  // namespace echo::testing
