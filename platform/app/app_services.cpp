/*
 * Holds two process-wide atomic flags, one switching analytics off and one asking for the
 * application's end; callers poll them, and one reset clears both.
 */
#include "platform/app/app_services.h"

#include <atomic>

#include "platform/base/log.h"

namespace echo {
namespace {

std::atomic<bool> analyticsOff{false};
std::atomic<bool> endRequested{false};

}  // namespace

void DisableEngineAnalytics() {
    // exchange returns the old value, so only the call that flips the flag logs.
    if (!analyticsOff.exchange(true)) LogInfo("Engine analytics off");
}

bool EngineAnalyticsEnabled() {
    return !analyticsOff.load();
}

void QuitApplication() {
    if (!endRequested.exchange(true)) LogInfo("Application end requested");
}

bool ApplicationEndRequested() {
    return endRequested.load();
}

void ResetApplicationServices() {
    analyticsOff = false;
    endRequested = false;
}

}  // namespace echo
