// A writer killed at random moments in the middle of its saves must always leave a file that
// loads cleanly and holds one whole generation of values.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <random>

#include "platform/base/log.h"
#include "platform/storage/preferences_store.h"
#include "tests/platform/storage/temp_folder.h"

namespace echo {
namespace {

// Every value is derived from the generation number, so a mix of two saves is detectable.
void WriteGeneration(PreferencesStore& store, int32_t gen) {
    store.DeleteAll();
    store.SetInt("gen", gen);
    store.SetInt("twice", gen * 2);
    store.SetFloat("f", static_cast<float>(gen) * 0.37f);
    store.SetString("text", "generation-" + std::to_string(gen));
    // The file grows and shrinks, so the kill lands in writes of different lengths.
    store.SetString("payload", std::string(static_cast<size_t>(gen % 40) * 97, 'a' + gen % 26));
    for (int32_t k = 0; k < gen % 7; ++k) store.SetInt("extra" + std::to_string(k), gen + k);
}

void ExpectOneGeneration(const PreferencesStore& store, int32_t gen) {
    EXPECT_EQ(store.GetInt("twice"), gen * 2);
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat("f")), std::bit_cast<uint32_t>(static_cast<float>(gen) * 0.37f));
    EXPECT_EQ(store.GetString("text"), "generation-" + std::to_string(gen));
    EXPECT_EQ(store.GetString("payload"), std::string(static_cast<size_t>(gen % 40) * 97, 'a' + gen % 26));
    EXPECT_EQ(store.Size(), 5u + static_cast<size_t>(gen % 7));
    for (int32_t k = 0; k < gen % 7; ++k) EXPECT_EQ(store.GetInt("extra" + std::to_string(k), -1), gen + k);
}

// The child: continue from the stored generation, saving new ones as fast as it can and
// reporting each finished save through the pipe. Never returns.
[[noreturn]] void RunWriter(const std::string& path, int reportFd) {
    PreferencesStore store(path);
    int32_t gen = store.GetInt("gen");
    for (;;) {
        ++gen;
        WriteGeneration(store, gen);
        if (!store.Save().ok()) _exit(3);
        if (::write(reportFd, &gen, sizeof gen) != static_cast<ssize_t>(sizeof gen)) _exit(4);
    }
}

TEST(PreferencesCrashTest, KilledWriterAlwaysLeavesOneWholeGeneration) {
    test::TempFolder folder;
    const std::string path = folder.File(PreferencesStore::kFileName);
    std::mt19937 random(20261223);
    int32_t lastSeen = 0;
    constexpr int kRounds = 30;
    int killedMidSave = 0;  // rounds that left a half-written temporary file behind

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            RunWriter(path, fds[1]);
        }
        ::close(fds[1]);

        // Let a random number of saves finish, then kill after a random short spin, so the kill
        // falls at a different point of a save each round.
        const int savesToSee = std::uniform_int_distribution<int>(1, 12)(random);
        for (int seen = 0; seen < savesToSee; ++seen) {
            int32_t gen = 0;
            ssize_t n;
            do {
                n = ::read(fds[0], &gen, sizeof gen);
            } while (n < 0 && errno == EINTR);
            ASSERT_EQ(n, static_cast<ssize_t>(sizeof gen)) << "writer ended early";
            EXPECT_GT(gen, lastSeen);
            lastSeen = gen;
        }
        volatile uint64_t spin = 0;
        const int spins = std::uniform_int_distribution<int>(0, 200000)(random);
        for (int s = 0; s < spins; ++s) spin = spin + static_cast<uint64_t>(s);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer failed: " << status;
        ::close(fds[0]);

        LogCapture log;
        PreferencesStore store(path);
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;
        const int32_t gen = store.GetInt("gen");
        // Every reported save is on disk; a later unreported one may be too.
        EXPECT_GE(gen, lastSeen);
        ExpectOneGeneration(store, gen);
        lastSeen = gen;
        for (const auto& name : folder.Entries()) {
            EXPECT_TRUE(name == "preferences.json" || name == "preferences.json.tmp") << name;
            if (name == "preferences.json.tmp") ++killedMidSave;
        }
    }
    std::printf("%d of %d kills landed inside a save\n", killedMidSave, kRounds);
}

}  // namespace
}  // namespace echo
