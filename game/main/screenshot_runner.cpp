#include "game/main/screenshot_runner.h"

#include "game/main/headless_runner.h"
#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"

namespace echo::game {

Result<std::unique_ptr<ScreenshotRun>> ScreenshotRun::Open(const RunnerOptions& options, int* exitCode) {
    std::unique_ptr<ScreenshotRun> run(new ScreenshotRun());
    auto session = GameSession::Start(options, SessionMode{/*simulatedClock=*/true, /*silent=*/true});
    if (!session) {
        if (exitCode) *exitCode = kExitBadUsage;
        return session.error();
    }
    run->session_ = std::move(*session);
    auto view = GameView::Open(options, run->session_->GetWorld(), /*vsync=*/false);
    if (!view) {
        LogError("echorun: cannot draw: " + view.error().message);
        if (exitCode) *exitCode = kExitNoDisplay;
        return view.error();
    }
    run->view_ = std::move(*view);
    // Draw only when asked: the frames in between cost simulation time only.
    run->GetWorld().SetRenderer(nullptr);
    // The UI lays out for the picture's size, and scripted touches land in it.
    run->session_->Input().MutableState().SetScreenSize(run->view_->SyncDrawableSize());
    return run;
}

ScreenshotRun::~ScreenshotRun() {
    view_.reset();
    session_.reset();
}

void ScreenshotRun::AdvanceTo(double seconds) {
    World& world = GetWorld();
    while (world.GameTime() < seconds - 1e-9) {
        session_->Frame();
        // Keep the window's event queue short; input comes from the script.
        view_->GetWindow().PumpEvents(nullptr);
    }
}

int RunScreenshot(const RunnerOptions& options) {
    int exitCode = kExitOk;
    auto run = ScreenshotRun::Open(options, &exitCode);
    if (!run) return exitCode;
    (*run)->AdvanceTo(options.at.value_or(0.0));
    const RgbaImage image = (*run)->Capture();
    if (auto written = WritePng(image, options.screenshot); !written) {
        LogError("echorun: screenshot not written: " + written.error().message);
        (*run)->Session().Finish();
        return kExitNoDisplay;
    }
    LogInfo("echorun: screenshot " + options.screenshot + " (" + std::to_string(image.width) + "x" +
            std::to_string(image.height) + ") at " + std::to_string((*run)->GetWorld().GameTime()) + " s");
    return (*run)->Session().Finish();
}

}  // namespace echo::game
