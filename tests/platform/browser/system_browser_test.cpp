/*
 * Checks which addresses may be handed to the system browser and how the launch command is built.
 * OpenInSystemBrowser filters an address and passes an argument list to a replaceable launcher;
 * the fixture swaps in a recorder, so those tests start no program. SpawnDetached is tested apart
 * from it with real processes.
 */
#include "platform/browser/system_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace echo {
namespace {

// Replaces the launcher for one test and records what it was asked to start.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = SetBrowserLauncher([this](const std::vector<std::string>& argv) {
            started_.push_back(argv);
            return launcherResult_;
        });
    }
    // The recorder captures this fixture, so it must be replaced before the fixture is destroyed.
    void TearDown() override { SetBrowserLauncher(previous_); }

    std::vector<std::vector<std::string>> started_;
    // Read at each launch, so a test can change it after SetUp.
    bool launcherResult_ = true;
    BrowserLauncher previous_;
};

// The scheme must be exactly http or https in any letter case, followed by a host. Spaces and line
// breaks are refused, and leading blanks are not trimmed.
TEST(BrowserAddress, OnlyWebAddressesPass) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://echorun.example.org/privacy", true},
        {"http://localhost:8080/p?q=1&r=2", true},
        {"HTTPS://Example.org", true},
        {"", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org", false},
        {"--help", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--new-window", false},
        {"httpx://example.org", false},
        {" https://example.org", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBrowserAddress(c.url), c.ok) << c.url;
}

TEST_F(BrowserTest, WebAddressGoesToXdgOpenAsOneArgument) {
    EXPECT_TRUE(OpenInSystemBrowser("https://example.org/p;$(reboot)&x=`id`"));
    ASSERT_EQ(started_.size(), 1u);
    // Shell characters arrive unchanged, since the address is one list element and not part of a
    // command line.
    EXPECT_EQ(started_[0], (std::vector<std::string>{"xdg-open", "https://example.org/p;$(reboot)&x=`id`"}));
}

TEST_F(BrowserTest, OtherAddressesAreRefusedWithOneLogLine) {
    LogCapture log;
    EXPECT_FALSE(OpenInSystemBrowser("file:///etc/passwd"));
    EXPECT_TRUE(started_.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.HasSubstring("file:///etc/passwd"));
}

TEST_F(BrowserTest, LauncherFailureIsReported) {
    launcherResult_ = false;
    EXPECT_FALSE(OpenInSystemBrowser("https://example.org"));
    // The launcher was tried once, and its failure is not retried.
    EXPECT_EQ(started_.size(), 1u);
}

TEST(SpawnDetached, MissingProgramFailsAndRealOneStartsWithoutWaiting) {
    LogCapture log;
    EXPECT_FALSE(SpawnDetached({"/nonexistent/echorun-no-such-program", "x"}));
    EXPECT_TRUE(log.HasSubstring("could not start"));
    EXPECT_FALSE(SpawnDetached({}));
    // "true" exits at once; the detached waiter reaps it.
    EXPECT_TRUE(SpawnDetached({"true"}));
}

}  // namespace
}  // namespace echo
