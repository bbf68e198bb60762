// Plays the committed input scripts on the test course with the built echorun program, the way
// bots and checks run it, and reads back the log and the preferences file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tests/game/main/course_run.h"

namespace echo::game {
namespace {

class DevCourseRuns : public ::testing::Test {
protected:
    /// Plays tests/runs/<script>.input on DevCourse with data folder <dataName> of this test.
    CourseRun Play(const std::string& script, const std::string& dataName, const std::vector<std::string>& extra = {}) {
        return PlayCourse("DevCourse", script, dir.File(dataName), extra);
    }

    test::TempDir dir;
};

TEST_F(DevCourseRuns, FinishRunLeavesItsRecordsAndIsRepeatableToTheBit) {
    CourseRun run = Play("devcourse_finish", "a", {"--trace-player", "0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.log;

    // Every element of the course was met on the way.
    struct Seen {
        const char* line;
        int count;
    } seen[] = {
        {"TimeManager First Input", 1},
        {"Yıldız Toplandı!", 2},
        {"Anahtar Toplandı!", 1},
        {"Kalp Toplandı!", 1},
        {"Checkpoint [checkpointPosition: ", 2},
        {"kapi acildiii!!!", 1},
        {"portal TRUE !!!", 1},
        {"Oyuncu Level Sonu Trigger'ına girdi!", 1},
        {"yeni rekor kaydedildi: ", 1},
        {"zemin ray hit", 0},
        {"levelSettings.ypos_die hit", 0},
        {"1 can yandi player isinlandi", 0},
        {"Hedef süre geçti!", 0},
    };
    for (const Seen& s : seen) EXPECT_EQ(run.Count(s.line), s.count) << s.line << "\n" << run.log;
    EXPECT_LT(run.Find("kapi acildiii!!!"), run.Find("portal TRUE !!!"));
    // The closed gate held the player back (its door's face is at z 24.75) until it opened.
    std::vector<glm::vec3> beforeGate = run.Trace(0, run.Find("kapi acildiii!!!"));
    EXPECT_GT(MaxZ(beforeGate), 24.0f);
    EXPECT_LT(MaxZ(beforeGate), 24.75f);
    EXPECT_LT(run.Find("portal TRUE !!!"), run.Find("Oyuncu Level Sonu Trigger'ına girdi!"));

    // The records: two stars picked up plus the time star, a best time.
    EXPECT_EQ(run.prefs->GetInt("Star_DevCourse"), 3);
    // The test course is not in the level list: it unlocks nothing.
    EXPECT_FALSE(run.prefs->HasKey("Map_Level1"));
    EXPECT_FALSE(run.prefs->HasKey("Map_Level2"));
    ASSERT_TRUE(run.prefs->HasKey("Best_DevCourse"));
    float best = run.prefs->GetFloat("Best_DevCourse");
    EXPECT_GT(best, 5.0f);
    EXPECT_LT(best, 40.0f);  // under the course's target time, so the time star stayed
    EXPECT_EQ(run.prefs->GetInt("gamewin"), 1);

    // The character froze inside the finish volume (z 84..86).
    auto at = run.FinalPosition();
    ASSERT_TRUE(at) << run.log;
    EXPECT_NEAR(at->z, 85.0f, 1.5f);
    EXPECT_NEAR(at->x, 0.0f, 1.5f);
    EXPECT_NEAR(at->y, 0.0f, 0.05f);

    // The same script in a fresh data folder: the same end position to the bit, the same file.
    CourseRun again = Play("devcourse_finish", "b", {"--trace-player", "0.1"});
    ASSERT_EQ(again.exitCode, 0) << again.log;
    EXPECT_FALSE(run.ExactPosition().empty());
    EXPECT_EQ(again.ExactPosition(), run.ExactPosition());
    // Alike but for the player's key, which each install draws from the secure random source.
    const std::string key = run.prefs->GetString("player"), otherKey = again.prefs->GetString("player");
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    EXPECT_NE(otherKey, key);
    std::string againText = again.prefsText;
    if (size_t keyAt = againText.find(otherKey); keyAt != std::string::npos && !otherKey.empty()) {
        againText.replace(keyAt, otherKey.size(), key);
    }
    EXPECT_EQ(againText, run.prefsText);
    EXPECT_EQ(again.log, run.log);  // every traced position and message alike

    // A second finish on the same data: one more win, an equal time leaves the record standing.
    CourseRun second = Play("devcourse_finish", "a");
    ASSERT_EQ(second.exitCode, 0) << second.log;
    EXPECT_EQ(second.prefs->GetInt("gamewin"), 2);
    EXPECT_EQ(second.Count("eski rekor geçerli: "), 1) << second.log;
    EXPECT_EQ(second.prefs->GetFloat("Best_DevCourse"), best);
}

TEST_F(DevCourseRuns, RetryRunDiesOnLethalGroundAndFindsTheLayoutRestored) {
    CourseRun run = Play("devcourse_retry", "retry", {"--trace-player", "0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.log;

    size_t died = run.Find("zemin ray hit");
    ASSERT_NE(died, std::string::npos) << run.log;
    size_t retried = run.Find("OnRetryButtonClick", died);
    ASSERT_NE(retried, std::string::npos) << run.log;
    EXPECT_EQ(run.Count("zemin ray hit"), 1);

    // First life: the first star, the key (used on the gate) and the open gate.
    EXPECT_LT(run.Find("Toplanan Yıldız Sayısı: 2"), died);
    EXPECT_LT(run.Find("Toplanan Anahtar Sayısı: 1"), died);
    EXPECT_LT(run.Find("kapi acildiii!!!"), died);

    // After the retry the star and the key stand at their places again and count as in a fresh
    // run; the gate is closed again, holds the player back, and opens with the new key.
    EXPECT_NE(run.Find("Toplanan Yıldız Sayısı: 2", retried), std::string::npos) << run.log;
    EXPECT_NE(run.Find("Toplanan Anahtar Sayısı: 1", retried), std::string::npos) << run.log;
    EXPECT_EQ(run.Count("Toplanan Yıldız Sayısı: 3"), 0);  // the count was reset, not carried
    size_t reopened = run.Find("kapi acildiii!!!", retried);
    ASSERT_NE(reopened, std::string::npos) << run.log;
    std::vector<glm::vec3> secondLife = run.Trace(retried, reopened);
    ASSERT_FALSE(secondLife.empty());
    EXPECT_LT(secondLife.front().z, 1.0f);  // back at the start
    EXPECT_GT(MaxZ(secondLife), 24.0f);
    EXPECT_LT(MaxZ(secondLife), 24.75f);  // stopped by the door again
    // The retry cleared the saved checkpoint, so passing it saves it again.
    EXPECT_EQ(run.Count("Checkpoint [checkpointPosition: (0.00, -0.50, 18.00)"), 2);

    // The retry re-arms the first input: the new run starts the clock again.
    EXPECT_NE(run.Find("TimeManager First Input", retried), std::string::npos) << run.log;
    EXPECT_EQ(run.Count("TimeManager First Input"), 2);
    EXPECT_EQ(run.Count("Oyuncu Level Sonu Trigger'ına girdi!"), 0);
    EXPECT_FALSE(run.prefs->HasKey("gamewin"));

    // The second life walked on through the opened gate.
    auto at = run.FinalPosition();
    ASSERT_TRUE(at) << run.log;
    EXPECT_GT(at->z, 25.25f);
    EXPECT_NEAR(at->y, 0.0f, 0.1f);
}

TEST_F(DevCourseRuns, CheckpointRunContinuesFromTheCheckpointAndSpendsTheHeart) {
    CourseRun run = Play("devcourse_checkpoint", "checkpoint", {"--trace-player", "0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.log;

    size_t saved = run.Find("Checkpoint [checkpointPosition: (0.00, -0.50, 18.00)");
    ASSERT_NE(saved, std::string::npos) << run.log;
    size_t died = run.Find("levelSettings.ypos_die hit", saved);
    ASSERT_NE(died, std::string::npos) << run.log;
    size_t continued = run.Find("OnCheckpointClicked", died);
    ASSERT_NE(continued, std::string::npos) << run.log;

    // The first trace after the continue has the player above the checkpoint pad (3 units up,
    // falling onto it), not at the start.
    std::vector<glm::vec3> trace = run.Trace(continued);
    ASSERT_FALSE(trace.empty()) << run.log;
    EXPECT_NEAR(trace.front().z, 18.0f, 0.5f);
    EXPECT_NEAR(trace.front().x, 0.0f, 0.5f);
    EXPECT_GT(trace.front().y, 0.5f);

    // It then ran on to the finish with what it held: the key opened the gate, and the clock
    // kept running from the one first input (no second start).
    EXPECT_NE(run.Find("kapi acildiii!!!", continued), std::string::npos) << run.log;
    EXPECT_NE(run.Find("Oyuncu Level Sonu Trigger'ına girdi!", continued), std::string::npos);
    EXPECT_EQ(run.Count("TimeManager First Input"), 1);
    EXPECT_EQ(run.Count("Toplanan Anahtar Sayısı: 1"), 1);

    // On the way it picked up the heart and spent it on the lethal ground by layer: put back
    // 1.5 units above that untagged strip's origin (0, -0.5, 63), it walked on and survived.
    size_t rescued = run.Find("1 can yandi player isinlandi", continued);
    ASSERT_NE(rescued, std::string::npos) << run.log;
    EXPECT_LT(run.Find("Kalp Toplandı!", continued), rescued);
    EXPECT_EQ(run.Count("1 can yandi player isinlandi"), 1);
    std::vector<glm::vec3> afterRescue = run.Trace(rescued);
    ASSERT_FALSE(afterRescue.empty());
    EXPECT_NEAR(afterRescue.front().z, 63.0f, 1.0f);
    EXPECT_GT(afterRescue.front().y, 0.5f);
    EXPECT_EQ(run.Count("zemin ray hit"), 0);
    EXPECT_EQ(run.prefs->GetInt("gamewin"), 1);
    EXPECT_TRUE(run.prefs->HasKey("Best_DevCourse"));
}

TEST_F(DevCourseRuns, MouseAndKeyboardAloneAndGamepadAloneFinishAndRetryFromThePanel) {
    // Each looks around at the start, runs the course, and presses Retry on the finish panel with
    // its own device: the freed pointer's click, the gamepad's A on the focused button.
    for (const char* script : {"devcourse_mouse_keyboard", "devcourse_gamepad"}) {
        SCOPED_TRACE(script);
        CourseRun run = Play(script, script);
        ASSERT_EQ(run.exitCode, 0) << run.log;
        size_t finished = run.Find("Oyuncu Level Sonu Trigger'ına girdi!");
        ASSERT_NE(finished, std::string::npos) << run.log;
        EXPECT_LT(run.Find("TimeManager First Input"), finished);
        EXPECT_EQ(run.Count("Yıldız Toplandı!"), 2);
        EXPECT_EQ(run.Count("kapi acildiii!!!"), 1);
        EXPECT_EQ(run.Count("zemin ray hit") + run.Count("levelSettings.ypos_die hit"), 0);
        EXPECT_EQ(run.prefs->GetInt("Star_DevCourse"), 3);
        EXPECT_EQ(run.prefs->GetInt("gamewin"), 1);
        EXPECT_TRUE(run.prefs->HasKey("Best_DevCourse"));
        // Retry from the finish panel, then the next movement starts a new run.
        size_t retried = run.Find("OnRetryButtonClick", finished);
        ASSERT_NE(retried, std::string::npos) << run.log;
        EXPECT_NE(run.Find("TimeManager First Input", retried), std::string::npos);
        auto at = run.FinalPosition();
        ASSERT_TRUE(at) << run.log;
        EXPECT_LT(at->z, 5.0f);  // back near the start
    }
}

}  // namespace
}  // namespace echo::game
