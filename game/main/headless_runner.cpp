#include "game/main/headless_runner.h"

#include "game/main/game_session.h"
#include "platform/app/app_services.h"
#include "platform/core/world.h"
#include "platform/render/null_renderer.h"

namespace echo::game {

int RunHeadless(const RunnerOptions& options) {
    auto session = GameSession::Start(options, SessionMode{/*simulatedClock=*/true, /*silent=*/true});
    if (!session) return kExitBadUsage;
    NullRenderer renderer;
    (*session)->GetWorld().SetRenderer(&renderer);
    const std::int64_t frames = (*session)->PlannedFrames();
    // The game may end itself (the consent dialog's close button): the run stops after that frame.
    for (std::int64_t k = 0; k < frames && !ApplicationEndRequested(); ++k) (*session)->Frame();
    (*session)->FinishNetwork();
    const int exitCode = (*session)->Finish();
    (*session)->GetWorld().SetRenderer(nullptr);
    return exitCode;
}

}  // namespace echo::game
