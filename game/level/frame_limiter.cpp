/*
 * Reapplies both pacing settings every frame, so a new target takes effect at the next frame and a
 * change made elsewhere does not last.
 */
#include "game/level/frame_limiter.h"

#include "platform/core/frame_pacing.h"

namespace echo::game {

ECHO_REFLECT(FrameLimiter, ECHO_FIELD(target))

void FrameLimiter::OnFrame() {
    FramePacing* pacing = CurrentFramePacing();
    if (!pacing) return;
    pacing->SetVsync(false);
    pacing->SetTargetFrameRate(target);
}

}  // namespace echo::game
