#include "game/ghost/ghost_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtx/norm.hpp>

#include "game/input/input_manager.h"
#include "game/level/raycast_check.h"
#include "game/level/time_manager.h"
#include "game/record/extension_math.h"
#include "game/shared/gen_avatar.h"
#include "platform/anim/animator.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

namespace echo::game {

ECHO_REFLECT(GhostPlayer, ECHO_FIELD(anim), ECHO_FIELD(txtNick), ECHO_FIELD(ghostFlag), ECHO_FIELD(rayCheck),
             ECHO_FIELD(randomCharSkin), ECHO_FIELD(maleBody), ECHO_FIELD(maleHead), ECHO_FIELD(femaleBody),
             ECHO_FIELD(femaleHead), ECHO_FIELD(idxGhost), ECHO_FIELD(playing), ECHO_FIELD(targetPos),
             ECHO_FIELD(targetRot), ECHO_FIELD(lastPos), ECHO_FIELD(interpDistance), ECHO_METHOD(invPlayGhost))

namespace {

// A target this close to lastPos (squared, 1e-5 units apart) counts as no target yet.
constexpr float kNoTargetDistanceSq = 9.99999944e-11f;
// The glide covers 5 × the frame time of the way per frame, at most 0.45 of it.
constexpr float kGlideRate = 5.0f;
constexpr float kGlideCap = 0.45f;
// Below this glide per frame the character stands (compared in double precision).
constexpr double kRunningStep = 0.01;
// Units glided per frame to the animation's "speed".
constexpr float kSpeedPerStep = 7.5f;

// The normalised blend from a toward b by t, along the shorter way round.
glm::quat BlendRotation(const glm::quat& a, glm::quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;
    const glm::quat mixed(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
    const float length = glm::length(mixed);
    return length > 0.0f ? mixed / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::quat Normalised(const glm::quat& q) {
    const float length = glm::length(q);
    return length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

void SetActiveIf(const Ref<Object>& object, bool active) {
    if (Object* o = object.Get()) o->SetActive(active);
}

}  // namespace

Event<>& GhostPlayer::OnGhostFinished() {
    static Event<> event;
    return event;
}

Event<const GhostData&, GhostPlayer&>& GhostPlayer::OnGhostSuccess() {
    static Event<const GhostData&, GhostPlayer&> event;
    return event;
}

Event<const GhostData&, GhostPlayer&>& GhostPlayer::OnGhostDeath() {
    static Event<const GhostData&, GhostPlayer&> event;
    return event;
}

void GhostPlayer::PlayGhost(GhostData record, std::int32_t startIndex) {
    gd = std::move(record);
    idxGhost = startIndex;
    playing = true;
}

void GhostPlayer::OnStart() {
    if (randomCharSkin) {
        const bool male = RandomValue() < 0.5f;
        SetActiveIf(maleBody, male);
        SetActiveIf(maleHead, male);
        SetActiveIf(femaleBody, !male);
        SetActiveIf(femaleHead, !male);
        // The body not picked never shows on this ghost: it goes, so a crowd of ghosts neither
        // keeps nor poses twice the bones it draws.
        if (Object* unused = (male ? femaleBody : maleBody).Get()) {
            GetWorld().Destroy(unused);
            rebindPose_ = true;
        }
    }
    if (onRunClock) {
        timer_ = Ref<TimeManager>(GetWorld().Find<TimeManager>());
        input_ = Ref<InputManager>(GetWorld().Find<InputManager>());
    }
    if (!role.empty()) {
        if (TextMesh* label = txtNick.Get()) {
            label->text = role;
            label->color = roleColor;
        }
        if (SpriteRenderer* flag = ghostFlag.Get()) flag->SetEnabled(false);
    } else if (const GenAvatar* generator = GenAvatar::i.Get()) {
        if (TextMesh* label = txtNick.Get()) label->text = generator->GenNick();
        if (SpriteRenderer* flag = ghostFlag.Get()) {
            flag->picture = generator->GenFlag();
            // No flag picture: nothing floats over the name.
            flag->SetEnabled(!flag->picture.empty());
        }
    }
    CallEvery(&GhostPlayer::invPlayGhost, kTickSeconds, kTickSeconds);
}

void GhostPlayer::invPlayGhost() {
    if (onRunClock || !playing || gd.moves.empty()) return;
    // A start index outside the record reads the last sample, which ends the ghost.
    const auto last = static_cast<std::int32_t>(gd.moves.size()) - 1;
    const GhostPos& sample = gd.moves[static_cast<std::size_t>(std::clamp(idxGhost, 0, last))];
    targetPos = {ExtensionMath::ToFloatPow3(sample.x), ExtensionMath::ToFloatPow3(sample.y),
                 ExtensionMath::ToFloatPow3(sample.z)};
    targetRot = glm::quat(ExtensionMath::ToFloatPow3(sample.rw), 0.0f, ExtensionMath::ToFloatPow3(sample.ry), 0.0f);
    if (idxGhost >= last) {
        Finish();
        return;
    }
    ++idxGhost;
}

void GhostPlayer::Finish() {
    playing = false;
    OnGhostFinished().Raise();
    if (gd.type == "success") OnGhostSuccess().Raise(gd, *this);
    if (gd.type == "fail") OnGhostDeath().Raise(gd, *this);
    // Destroyed at the end of the frame: every subscriber above still found the ghost intact.
    GetWorld().Destroy(&GetObject());
}

void GhostPlayer::OnFrame() {
    if (rebindPose_ && !maleBody.Get() != !femaleBody.Get()) {
        // The unused body is gone (end of the first frame): the pose binds the remaining bones.
        rebindPose_ = false;
        if (Animator* controller = anim.Get()) controller->Rebuild();
    }
    if (onRunClock)
        RunClockStep();
    else
        PositionStep(static_cast<float>(GetWorld().FrameTime()));
    AnimationStep();
}

glm::vec3 GhostPlayer::PositionAt(const GhostData& record, double runMillis, float jumpDistance) {
    if (record.moves.empty()) return glm::vec3(0.0f);
    auto at = [&record](std::size_t i) {
        const GhostPos& p = record.moves[std::min(i, record.moves.size() - 1)];
        return glm::vec3(ExtensionMath::ToFloatPow3(p.x), ExtensionMath::ToFloatPow3(p.y),
                         ExtensionMath::ToFloatPow3(p.z));
    };
    const double ticks = std::max(0.0, runMillis) / (kTickSeconds * 1000.0);
    const auto index = static_cast<std::size_t>(std::min(ticks, static_cast<double>(record.moves.size() - 1)));
    const glm::vec3 from = at(index);
    const glm::vec3 to = at(index + 1);
    if (glm::distance(from, to) >= jumpDistance) return from;
    const float t = static_cast<float>(std::clamp(ticks - static_cast<double>(index), 0.0, 1.0));
    return from + (to - from) * t;
}

void GhostPlayer::RunClockStep() {
    if (gd.moves.empty()) return;
    // Before the run's first input (and again after a retry) the opponent waits at its start.
    const TimeManager* timer = timer_.Get();
    const InputManager* input = input_.Get();
    double millis = 0.0;
    if (timer && input && input->firstInput && timer->dt_start != 0)
        millis = std::chrono::duration<double, std::milli>(timer->Diff()).count();
    Transform& transform = GetTransform();
    const glm::vec3 p = transform.WorldPosition();
    const glm::vec3 next = PositionAt(gd, millis, interpDistance);
    const auto index =
        std::min<std::size_t>(static_cast<std::size_t>(millis / (kTickSeconds * 1000.0)), gd.moves.size() - 1);
    const GhostPos& sample = gd.moves[index];
    targetRot = glm::quat(ExtensionMath::ToFloatPow3(sample.rw), 0.0f, ExtensionMath::ToFloatPow3(sample.ry), 0.0f);
    d_position = next - p;
    if (glm::length(d_position) >= interpDistance) d_position = glm::vec3(0.0f);
    transform.SetWorldPositionAndRotation(next, Normalised(targetRot));
    idxGhost = static_cast<std::int32_t>(index);
}

void GhostPlayer::PositionStep(float frameSeconds) {
    if (glm::length2(targetPos - lastPos) < kNoTargetDistanceSq) return;
    Transform& transform = GetTransform();
    const glm::vec3 p = transform.WorldPosition();
    const float dist = glm::length(targetPos - p);
    if (dist < interpDistance) {
        const float t = std::clamp(kGlideRate * frameSeconds, 0.0f, kGlideCap);
        newpos = p + (targetPos - p) * t;
        // The height follows twice as fast, so steps and jumps do not lag behind.
        newpos.y = p.y + std::min(1.0f, 2.0f * t) * (targetPos.y - p.y);
        d_position = newpos - p;
        transform.SetWorldPositionAndRotation(newpos, BlendRotation(transform.WorldRotation(), targetRot, t));
        return;
    }
    // Far away (a teleport, a respawn) or not a number: jump there at once.
    transform.SetWorldPositionAndRotation(targetPos, Normalised(targetRot));
}

void GhostPlayer::AnimationStep() {
    const float m = glm::length(d_position);
    isRunning = static_cast<double>(m) >= kRunningStep;
    isIdle = static_cast<double>(m) < kRunningStep;
    Animator* controller = anim.Get();
    if (!controller) return;
    controller->SetFloat("speed", m * kSpeedPerStep);
    controller->SetBool("isIdle", isIdle);
    controller->SetBool("isRunning", isRunning);
    const RaycastCheck* probe = rayCheck.Get();
    controller->SetBool("isSwimming", probe && probe->raycastHitWater);
}

}  // namespace echo::game
