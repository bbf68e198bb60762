/*
 * Exercises a store of ints, floats and text that lives in memory and is kept in one JSON file.
 * The usual path is to write to one store, save, then build a second store on the same path and
 * read back, so the check goes through the disk and not the first store's memory. Inner blocks end
 * the first store before the second opens, since a store with pending changes also writes when
 * destroyed. Other tests plant damaged content before the store is built and watch the log. The
 * last two swap the process-wide current store.
 */
#include "platform/storage/preferences_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/base/log.h"
#include "platform/storage/app_folders.h"
#include "tests/platform/storage/temp_folder.h"

namespace echo {
namespace {

using test::TempFolder;

class PreferencesStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Initialised from folder, so folder must stay declared first. This only forms a name: nothing
    // exists there until a test creates it, so a store opened on it starts without keys.
    std::string path = folder.File(PreferencesStore::kFileName);
};

TEST_F(PreferencesStoreTest, AbsentKeysGiveDefaultsOrFallbacks) {
    PreferencesStore store(path);
    EXPECT_FALSE(store.HasKey("gamewin"));
    // Without a fallback, an absent key reads as the zero of the kind asked for: 0, 0.0f or empty
    // text. A given fallback takes its place.
    EXPECT_EQ(store.GetInt("gamewin"), 0);
    EXPECT_EQ(store.GetInt("gamewin", 7), 7);
    EXPECT_EQ(store.GetFloat("Best_Level1"), 0.0f);
    EXPECT_EQ(store.GetFloat("Best_Level1", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("PlayerNick"), "");
    EXPECT_EQ(store.GetString("PlayerNick", "goFlag"), "goFlag");
    EXPECT_FALSE(store.HasKey("gamewin"));  // reading never creates a key
}

TEST_F(PreferencesStoreTest, WritesAreSeenAtOnceAndReplaceAnyKind) {
    PreferencesStore store(path);
    store.SetInt("k", 3);
    EXPECT_TRUE(store.HasKey("k"));
    EXPECT_EQ(store.GetInt("k"), 3);
    // The key is present with the kind asked for, so the fallback 9 must not show.
    EXPECT_EQ(store.GetInt("k", 9), 3);

    // Each write replaces the value whatever kind it had; reads of another kind get the fallback.
    store.SetString("k", "True");
    EXPECT_EQ(store.GetString("k"), "True");
    // No conversion is tried: text read as an int gives 0, or the caller's 5, just as an absent
    // key would.
    EXPECT_EQ(store.GetInt("k"), 0);
    EXPECT_EQ(store.GetInt("k", 5), 5);

    store.SetFloat("k", 1.25f);
    EXPECT_EQ(store.GetFloat("k"), 1.25f);
    EXPECT_EQ(store.GetString("k", "x"), "x");

    store.SetInt("k", -4);
    EXPECT_EQ(store.GetInt("k"), -4);
    EXPECT_EQ(store.GetFloat("k", 8.0f), 8.0f);
    // Four writes of three kinds leave one entry, so the kinds share a single slot per key instead
    // of having one each.
    EXPECT_EQ(store.Size(), 1u);
}

TEST_F(PreferencesStoreTest, KeysAreExactText) {
    PreferencesStore store;
    store.SetString("SoundFx", "True");
    EXPECT_FALSE(store.HasKey("soundfx"));
    // Neither letter case nor a trailing space is normalised, and the empty string is an ordinary
    // key.
    EXPECT_FALSE(store.HasKey("SoundFx "));
    store.SetString("", "empty key");
    EXPECT_EQ(store.GetString(""), "empty key");
}

TEST_F(PreferencesStoreTest, EmptyTextIsAStoredValue) {
    PreferencesStore store(path);
    store.SetString("PlayerNick", "");
    EXPECT_TRUE(store.HasKey("PlayerNick"));
    // Presence decides, not content: a fallback here would mean that stored empty text was taken
    // for an absent key.
    EXPECT_EQ(store.GetString("PlayerNick", "fallback"), "");
}

TEST_F(PreferencesStoreTest, SavedValuesComeBackFromDisk) {
    // The explicit length carries the string past the embedded NUL, where a plain C string would
    // end. The bytes 0xff and 0xfe never occur in UTF-8, so they can't stand in JSON text as they
    // are and need another encoding on disk.
    const std::string weird = std::string("bytes \xff\xfe and \0 nul", 17);
    {
        PreferencesStore store(path);
        store.SetInt("gamewin", 12);
        store.SetInt("min", std::numeric_limits<int32_t>::min());
        // Passing through a float on the way would turn 2147483647 into 2147483648, so the limits
        // show whether ints stay ints.
        store.SetInt("max", std::numeric_limits<int32_t>::max());
        store.SetFloat("Best_Level1", 12.345f);
        store.SetString("PlayerNick", "Player48213");
        store.SetString("unicode", "Çağrı \"quoted\"\n\ttab");
        store.SetString("raw", weird);
        // Keys need the same care as values: 0xc0 with nothing after it is not valid UTF-8 either.
        store.SetString(std::string("key\xc0", 4), "from a bad key");
        ASSERT_TRUE(store.Save().ok());
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    // Capturing starts before the second store is built, so a complaint made while loading would
    // fail the empty check at the end.
    LogCapture log;
    PreferencesStore again(path);
    EXPECT_EQ(again.Size(), 8u);
    EXPECT_EQ(again.GetInt("gamewin"), 12);
    EXPECT_EQ(again.GetInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(again.GetInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(again.GetFloat("Best_Level1"), 12.345f);
    EXPECT_EQ(again.GetString("PlayerNick"), "Player48213");
    EXPECT_EQ(again.GetString("unicode"), "Çağrı \"quoted\"\n\ttab");
    EXPECT_EQ(again.GetString("raw"), weird);
    EXPECT_EQ(again.GetString(std::string("key\xc0", 4)), "from a bad key");
    // Kinds survive: the int is not readable as a float or text.
    EXPECT_EQ(again.GetFloat("gamewin", -1.0f), -1.0f);
    EXPECT_EQ(again.GetString("gamewin", "none"), "none");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PreferencesStoreTest, FloatsRoundTripBitExactly) {
    // Values that a decimal or loosely compared round trip can lose: signed zero, the smallest
    // denormal, infinities and NaNs, which JSON numbers can't express. 16777217 is 2^24 + 1, which
    // a float can't hold, so that literal is already 16777216.
    const float values[] = {0.0f,
                            -0.0f,
                            0.1f,
                            1.0f / 3.0f,
                            16777217.0f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::epsilon(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::bit_cast<float>(0x7fc00001u),  // a NaN with a payload
                            std::bit_cast<float>(0xffa00000u)};
    {
        PreferencesStore store(path);
        // Keys run from f0 to f13 by index, so the reading loop can pair each one with its source
        // value.
        for (size_t i = 0; i < std::size(values); ++i) store.SetFloat("f" + std::to_string(i), values[i]);
        ASSERT_TRUE(store.Save().ok());
    }
    PreferencesStore again(path);
    for (size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        // Bits are compared because == would accept -0.0f for 0.0f and reject a NaN against
        // itself. The fallback 99.0f is not among the values, so a lost key shows as a mismatch.
        EXPECT_EQ(std::bit_cast<uint32_t>(again.GetFloat("f" + std::to_string(i), 99.0f)),
                  std::bit_cast<uint32_t>(values[i]));
    }
}

TEST_F(PreferencesStoreTest, UnsavedChangesAreWrittenOnOrderlyEnd) {
    {
        PreferencesStore store(path);
        store.SetString("sayac", "written without a save");
        EXPECT_TRUE(store.HasUnsavedChanges());
        // Setting a value touches memory only; the file has to come from the destructor when this
        // block ends.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    PreferencesStore again(path);
    EXPECT_EQ(again.GetString("sayac"), "written without a save");
}

TEST_F(PreferencesStoreTest, FlushWritesOnlyWhenSomethingChanged) {
    PreferencesStore store(path);
    // A store that found no file does not count as changed, so the flush reports success while
    // doing nothing.
    ASSERT_TRUE(store.Flush().ok());
    EXPECT_FALSE(std::filesystem::exists(path));  // nothing to write yet
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Flush().ok());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST_F(PreferencesStoreTest, DeleteAllRemovesEveryKeyAndSavesEmpty) {
    {
        PreferencesStore store(path);
        store.SetInt("a", 1);
        store.SetFloat("b", 2.0f);
        store.SetString("c", "3");
        // Saved first so that the file holds three entries; otherwise an empty result after
        // reopening would not prove that the second save replaced them.
        ASSERT_TRUE(store.Save().ok());
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_FALSE(store.HasKey("c"));
        EXPECT_EQ(store.Size(), 0u);
        ASSERT_TRUE(store.Save().ok());
    }
    PreferencesStore again(path);
    EXPECT_EQ(again.Size(), 0u);
}

TEST_F(PreferencesStoreTest, SaveLeavesNoTemporaryFileBehind) {
    PreferencesStore store(path);
    for (int i = 0; i < 3; ++i) {
        store.SetInt("n", i);
        ASSERT_TRUE(store.Save().ok());
    }
    // Three saves cover both creating the file and replacing an existing one. Comparing the whole
    // listing catches a leftover under any name.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{PreferencesStore::kFileName});
}

// One damaged file. The label becomes part of the test's name, so it must be unique and made of
// letters and digits; the text is a std::string because it may contain NUL bytes.
struct BadFileCase {
    const char* label;
    std::string text;
};

// Adds the parameter to the plain fixture, so each case runs with its own folder and path.
class CorruptFileTest : public PreferencesStoreTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(CorruptFileTest, IsLoggedKeptAsideAndTheStoreStartsEmpty) {
    test::WriteText(path, GetParam().text);
    LogCapture log;
    PreferencesStore store(path);
    EXPECT_EQ(store.Size(), 0u);

    // Fatal, since the next lines index element 0. One bad file gives one error, not one per
    // faulty entry.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find(path), std::string::npos) << log.Lines()[0].text;

    // The bad file is kept, byte for byte, under a new name; the store's own name is free.
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto entries = folder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a prefix test; what follows
    // the prefix is left open.
    EXPECT_EQ(entries[0].rfind("preferences.json.corrupt-", 0), 0u) << entries[0];
    EXPECT_EQ(test::ReadText(folder.File(entries[0])), GetParam().text);

    // The next save writes a fresh file and leaves the kept one alone.
    store.SetInt("gamewin", 1);
    ASSERT_TRUE(store.Save().ok());
    // The two entries are the kept file and the new preferences.json.
    EXPECT_EQ(folder.Entries().size(), 2u);
    EXPECT_EQ(test::ReadText(folder.File(entries[0])), GetParam().text);
}

// A well-formed opening up to the values, so a case built on it fails because of what it appends.
// For example, "[3]}" completes an object whose only entry is a number.
const std::string kValidHead = R"({"format":"echorun-preferences","version":1,"values":)";

// Each text is refused as a whole. IntOutOfRange is one past the int32_t maximum, BadFloatBits has
// four hex digits where 32 bits need eight, and DuplicateKey would leave open whether 1 or 2 wins.
// Truncated and DuplicateKey begin with a valid entry, so an empty store also shows that nothing
// read before the fault is kept. An empty file counts as damaged, unlike an absent one.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptFileTest,
    ::testing::Values(BadFileCase{"Empty", ""},
                      BadFileCase{"Truncated", kValidHead + R"([{"key":"a","int":1},{"key":"b","te)"},
                      BadFileCase{"NotJson", "PlayerNick=Player1\n"}, BadFileCase{"NotAnObject", "[1,2,3]"},
                      BadFileCase{"WrongFormat", R"({"format":"other","version":1,"values":[]})"},
                      BadFileCase{"FutureVersion", R"({"format":"echorun-preferences","version":2,"values":[]})"},
                      BadFileCase{"ValuesNotArray", kValidHead + "{}}"},
                      BadFileCase{"EntryNotObject", kValidHead + "[3]}"},
                      BadFileCase{"EntryWithoutKey", kValidHead + R"([{"int":3}])" + "}"},
                      BadFileCase{"EntryWithoutValue", kValidHead + R"([{"key":"a"}])" + "}"},
                      BadFileCase{"IntOutOfRange", kValidHead + R"([{"key":"a","int":2147483648}])" + "}"},
                      BadFileCase{"IntWithFraction", kValidHead + R"([{"key":"a","int":1.5}])" + "}"},
                      BadFileCase{"BadFloatBits", kValidHead + R"([{"key":"a","float":1,"bits":"3f80"}])" + "}"},
                      BadFileCase{"BadHexText", kValidHead + R"([{"key":"a","textHex":"zz"}])" + "}"},
                      BadFileCase{"DuplicateKey", kValidHead + R"([{"key":"a","int":1},{"key":"a","int":2}])" + "}"},
                      BadFileCase{"BinaryGarbage", std::string("\x00\x01\xff{\"", 5)}),
    [](const ::testing::TestParamInfo<BadFileCase>& param) { return std::string(param.param.label); });

TEST_F(PreferencesStoreTest, UnreadableFileIsLoggedAndKeptAside) {
    // A folder where the file should be cannot be read as a file, even by root.
    std::filesystem::create_directory(path);
    test::WriteText(path + "/inside", "keep me");
    LogCapture log;
    PreferencesStore store(path);
    EXPECT_EQ(store.Size(), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.Lines()[0].text.find(path), std::string::npos);
    const auto entries = folder.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // The content is reached through the new name, so the folder was moved as a whole and not
    // emptied.
    EXPECT_EQ(test::ReadText(folder.File(entries[0]) + "/inside"), "keep me");
    store.SetInt("a", 1);
    // Saving works because the move freed the name; a folder still there would stand in the file's
    // way.
    EXPECT_TRUE(store.Save().ok());
}

TEST_F(PreferencesStoreTest, SaveFailureIsLoggedReportedAndKeepsTheValues) {
    // The store's folder is a plain file, so nothing can be created inside it.
    test::WriteText(folder.File("blocker"), "x");
    const std::string badPath = folder.File("blocker") + "/preferences.json";
    // Declared before the store, so it is still capturing when the store is destroyed with its
    // change unsaved.
    LogCapture log;
    PreferencesStore store(badPath);
    store.SetString("PlayerNick", "Player12345");
    auto saved = store.Save();
    ASSERT_FALSE(saved.ok());
    EXPECT_NE(saved.error().message.find(badPath), std::string::npos);
    // The change stays pending after a failed save, so a later save can still write it.
    EXPECT_TRUE(store.HasUnsavedChanges());
    EXPECT_EQ(store.GetString("PlayerNick"), "Player12345");
    ASSERT_FALSE(log.Lines().empty());
    // The last line is the one examined; how many came before it is left open.
    EXPECT_EQ(log.Lines().back().level, LogLevel::Error);
    EXPECT_NE(log.Lines().back().text.find(badPath), std::string::npos);
}

TEST_F(PreferencesStoreTest, InMemoryStoreSavesNothing) {
    PreferencesStore store;
    store.SetInt("a", 1);
    // With no path there is nowhere to write, and that counts as success, so callers need no
    // special case for an in-memory store.
    EXPECT_TRUE(store.Save().ok());
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_TRUE(folder.Entries().empty());
}

TEST_F(PreferencesStoreTest, DefaultFileLivesInTheCreatedDataFolder) {
    AppFolders::Current().SetPersistentDataPath(folder.File("data/echorun"));
    const std::string file = PreferencesStore::DefaultFilePath();
    // The data path belongs to the process-wide AppFolders, so it is reset at once; later tests
    // must not inherit a folder that is about to be deleted.
    AppFolders::Current().SetPersistentDataPath("");
    EXPECT_EQ(file, folder.File("data/echorun/preferences.json"));
    // The test creates neither level of data/echorun itself, so the calls above must have done it.
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("data/echorun")));
}

TEST(PreferencesCurrentTest, CurrentStoreIsSwappable) {
    PreferencesStore& builtIn = PreferencesStore::Current();
    PreferencesStore mine;
    {
        ScopedCurrentPreferences scope(mine);
        EXPECT_EQ(&PreferencesStore::Current(), &mine);
        PreferencesStore::Current().SetString("SoundFx", "False");
        PreferencesStore other;
        {
            ScopedCurrentPreferences inner(other);
            EXPECT_EQ(&PreferencesStore::Current(), &other);
        }
        // The inner scope puts back the store that was current before it, which is mine and not
        // the built-in one, so scopes can nest.
        EXPECT_EQ(&PreferencesStore::Current(), &mine);
    }
    EXPECT_EQ(&PreferencesStore::Current(), &builtIn);
    EXPECT_EQ(mine.GetString("SoundFx"), "False");
    EXPECT_FALSE(builtIn.HasKey("SoundFx"));
}

TEST(PreferencesCurrentTest, DestroyedCurrentStoreFallsBackToTheBuiltInOne) {
    PreferencesStore& builtIn = PreferencesStore::Current();
    {
        PreferencesStore shortLived;
        // No scope undoes this bare SetCurrent(). The store's own end has to withdraw it, or
        // Current() would hand out a destroyed object.
        PreferencesStore::SetCurrent(&shortLived);
    }
    EXPECT_EQ(&PreferencesStore::Current(), &builtIn);
}

}  // namespace
}  // namespace echo
