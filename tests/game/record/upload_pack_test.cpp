// The packed upload: every seed ghost's upload packs and comes back as the same payload, an upload
// whose record text is not the game's own writing stays JSON, and broken bytes are refused whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/record/upload_pack.h"
#include "platform/json/record.h"

namespace echo::game {
namespace {

// Binary mode keeps line endings as they are on disk, which matters because the text is later
// compared byte for byte. A file that cannot be opened gives an empty text.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the upload from the parsed record together with the text it was parsed from, and fills
// the remaining fields with fixed values so the round trip has something to carry in them.
UploadPayload PayloadOf(const std::string& text) {
    UploadPayload payload = UploadPayload::From(json::FromJson<GhostData>(text).value(), "1.2.3", text);
    payload.player = std::string(32, 'a');
    payload.level_version = "0123456789abcdef";
    payload.run_id = "run-1";
    return payload;
}

TEST(UploadPack, EverySeedGhostsUploadComesBackAsItWent) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ECHO_SOURCE_DIR "/assets/seed_ghosts")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const UploadPayload payload = PayloadOf(ReadFile(entry.path()));
        // Packing may decline and return nothing, so the optional is asserted before it is
        // dereferenced in the size check.
        const std::optional<std::string> packed = PackUpload(payload);
        ASSERT_TRUE(packed) << entry.path();
        EXPECT_LT(packed->size(), json::ToJson(payload).size() / 3) << entry.path();
        EXPECT_EQ(UnpackUpload(*packed), payload) << entry.path();
        ++seen;
    }
    // Guards against a folder with no ghosts in it, where the loop body would never run.
    EXPECT_GT(seen, 0);
}

TEST(UploadPack, ATextNotTheGamesOwnWritingStaysJsonAndBrokenBytesAreRefused) {
    const std::string text = ReadFile(ECHO_SOURCE_DIR "/assets/seed_ghosts/Level1_1.json");
    UploadPayload spaced = PayloadOf(text);
    // A leading space leaves the JSON's meaning alone but changes its bytes. A packed record could
    // not give that space back, so packing must decline.
    spaced.ghost = " " + spaced.ghost;
    EXPECT_FALSE(PackUpload(spaced));
    UploadPayload notRecord = PayloadOf(text);
    notRecord.ghost = "{}";
    EXPECT_FALSE(PackUpload(notRecord));

    const std::string good = PackUpload(PayloadOf(text)).value();
    // In the last case 0x0d = 13 is the exact length of {"ghost":"x"}, so the length is right and
    // the refusal has to come from the ghost key itself. Likewise 0x02 matches the two bytes of
    // {x, which fail as JSON.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"another mark", "EUP2" + good.substr(4)},
        {"cut short", good.substr(0, good.size() - 2)},
        {"bytes left over", good + "x"},
        {"fields longer than the bytes", std::string("EUP1") + "\xff\x7f"},
        {"fields that are not JSON", std::string("EUP1") + "\x02" + "{x"},
        {"a ghost text among the fields", std::string("EUP1") + "\x0d" + R"({"ghost":"x"})"},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(UnpackUpload(bytes)) << name;
    // This relies on the Level1_1 ghost holding more than ten samples. Replacing that seed file
    // with a very short run would break the check.
    EXPECT_FALSE(UnpackUpload(good, 10)) << "more samples than allowed";
}

}  // namespace
}  // namespace echo::game
