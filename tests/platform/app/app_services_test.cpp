/*
 * Checks that switching analytics off and requesting the application's end are process-wide,
 * one-way switches that log only on their first call, and that a reset restores both.
 */
#include "platform/app/app_services.h"

#include <gtest/gtest.h>

#include "platform/base/log.h"

namespace echo {
namespace {

TEST(AppServices, EachSwitchFlipsOnceAndSaysSoOnce) {
    ResetApplicationServices();
    LogCapture log;
    EXPECT_TRUE(EngineAnalyticsEnabled());
    EXPECT_FALSE(ApplicationEndRequested());
    for (int k = 0; k < 2; ++k) {
        DisableEngineAnalytics();
        QuitApplication();
    }
    EXPECT_FALSE(EngineAnalyticsEnabled());
    EXPECT_TRUE(ApplicationEndRequested());
    EXPECT_EQ(log.Count("Engine analytics off"), 1);
    EXPECT_EQ(log.Count("Application end requested"), 1);
    // Besides being checked here, this reset keeps the flipped switches from reaching later tests.
    ResetApplicationServices();
    EXPECT_TRUE(EngineAnalyticsEnabled());
    EXPECT_FALSE(ApplicationEndRequested());
}

}  // namespace
}  // namespace echo
