/*
 * Fixes the JSON form of ghost records and of the messages that carry them. One sample record and
 * its exact text serve most tests: the record is written and compared byte for byte, then parsed
 * back and compared as a value. The upload and download messages hold that same text as a string
 * inside their own JSON, so a receiver parses twice, first the message and then its ghost field.
 * Key order is part of what is checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/json/record.h"

namespace echo::game {
namespace {

// The values are chosen for their edges: a nickname with quotes and a non-ASCII letter, negative
// fields, and the smallest 32-bit integer. That one is written as -2147483647 - 1 because the
// literal 2147483648 does not fit an int. len matches the two moves.
GhostData SmallRecord() {
    GhostData r;
    r.nick = "Ayşe \"fast\"";
    r.mapname = "Level1";
    r.mapid = "Level1";
    r.flag = "tr";
    r.time = 0;
    r.len = 2;
    r.distance = 1234;
    r.type = "success";
    r.moves = {{2500, -1, 123456, 707, -707}, {0, 0, -2147483647 - 1, 0, 1000}};
    return r;
}

// The letter ş stays as plain UTF-8, only the quotes are escaped, and there is no white space
// between tokens.
constexpr const char* kSmallRecordText =
    R"({"nick":"Ayşe \"fast\"","mapname":"Level1","mapid":"Level1","flag":"tr","time":0,"len":2,)"
    R"("distance":1234,"type":"success","moves":[{"x":2500,"y":-1,"z":123456,"ry":707,"rw":-707},)"
    R"({"x":0,"y":0,"z":-2147483648,"ry":0,"rw":1000}]})";

TEST(GhostRecord, WritesTheRecordTextByteForByte) {
    EXPECT_EQ(json::ToJson(SmallRecord()), kSmallRecordText);
    auto back = json::FromJson<GhostData>(kSmallRecordText);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, SmallRecord());
}

TEST(GhostRecord, EmptyMovesAreAnEmptyArray) {
    GhostData r;
    r.mapname = r.mapid = "DevCourse";
    r.type = "fail";
    EXPECT_EQ(json::ToJson(r), R"({"nick":"","mapname":"DevCourse","mapid":"DevCourse","flag":"","time":0,"len":0,)"
                               R"("distance":0,"type":"fail","moves":[]})");
}

TEST(GhostRecord, UnknownKeysAreIgnoredAndAbsentKeysKeepDefaults) {
    // Unknown keys are skipped at both levels, with nested values in "extra" and a plain one in a
    // move. Absent fields keep the struct's defaults: "-" for type, 0 for the numbers.
    auto r = json::FromJson<GhostData>(
        R"({"v":2,"mapid":"Level3","extra":{"a":[1,2,{"b":null}]},"moves":[{"x":5,"q":"?"},{"rw":-3}]})");
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r->mapid, "Level3");
    EXPECT_EQ(r->nick, "");
    EXPECT_EQ(r->type, "-");
    EXPECT_EQ(r->len, 0);
    ASSERT_EQ(r->moves.size(), 2u);
    EXPECT_EQ(r->moves[0], (GhostPos{5, 0, 0, 0, 0}));
    EXPECT_EQ(r->moves[1], (GhostPos{0, 0, 0, 0, -3}));
}

TEST(GhostRecord, MalformedOrMistypedRecordsAreRejected) {
    // Integers must be written as integers, so 1e3 is refused although it equals 1000. 2147483648
    // and -2147483649 lie one step outside the 32-bit range. The double comma under "unknown"
    // shows that skipped values still have to be valid JSON.
    const char* cases[] = {
        R"({"len":1.5})",           R"({"len":1e3})",
        R"({"time":2147483648})",   R"({"moves":[{"x":-2147483649}]})",
        R"({"moves":[{"x":"1"}]})", R"({"moves":{"x":1}})",
        R"({"moves":[{"x":1},]})",  R"({"nick":1})",
        R"({"type":null})",         R"({"unknown":[1,,2]})",
        R"({"mapid":"Level1")",     R"({"mapid":"Level1"}})",
    };
    for (const char* text : cases) {
        auto r = json::FromJson<GhostData>(text);
        EXPECT_FALSE(r.ok()) << text;
    }
}

TEST(GhostMessages, UploadCarriesTheRecordTextAsOneStringAndGivesItBack) {
    std::string fileText = kSmallRecordText;
    UploadPayload payload = UploadPayload::From(SmallRecord(), "0.1.0", fileText);
    std::string body = json::ToJson(payload);
    // rfind with position 0 tests for a prefix. Inside ghost the record is escaped a second time:
    // the \" around fast becomes \\\" in the body. The payload also has its own key order, with
    // flag before mapname.
    EXPECT_EQ(body.rfind(R"({"nick":"Ayşe \"fast\"","flag":"tr","mapname":"Level1","mapid":"Level1",)"
                         R"("type":"success","time":0,"len":2,"distance":1234,"version":"0.1.0",)"
                         R"("ghost":"{\"nick\":\"Ayşe \\\"fast\\\"\",\"mapname\":\"Level1\",)",
                         0),
              0u)
        << body;
    auto back = json::FromJson<UploadPayload>(body);
    ASSERT_TRUE(back.ok()) << back.error().message;
    // Undoing the outer escaping must give back the same bytes, not merely an equal record.
    EXPECT_EQ(back->ghost, fileText);
    EXPECT_EQ(*back, payload);
}

TEST(GhostMessages, GhostListParsesWithItsKeyOrderAndTextFields) {
    const char* body = R"({"res":"ok","ghosts":[{"_id":"a1","id":"7","ip":"10.0.0.1","dt":"2024-05-01T12:34:56.789Z",)"
                       R"("nick":"n","mapname":"Level1","mapid":"Level1","type":"success","time":"0","len":"311",)"
                       R"("version":"0.1.0","filename":"g7.json"}],"nicks":["x","y"]})";
    // White space around the document is allowed. In this list time and len are texts, "0" and
    // "311", whereas the record has them as numbers.
    auto list = json::FromJson<ResultGetGhosts>(std::string("\n  ") + body + " \r\n");
    ASSERT_TRUE(list.ok()) << list.error().message;
    ASSERT_EQ(list->ghosts.size(), 1u);
    EXPECT_EQ(list->ghosts[0].filename, "g7.json");
    EXPECT_EQ(list->ghosts[0].len, "311");
    EXPECT_EQ(list->nicks, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(json::ToJson(*list), body);
}

TEST(GhostMessages, RandomGhostAndUploadAnswerRoundTrip) {
    GetGhostPayload g;
    g.id = 42;
    g.nick = "n";
    g.mapid = g.mapname = "Level1";
    // The message says "fail" while the record inside says "success": the outer fields and the
    // ghost text are carried independently, and neither is adjusted to the other.
    g.type = "fail";
    g.len = 2;
    g.ghost = kSmallRecordText;
    std::string text = json::ToJson(g);
    EXPECT_EQ(text.rfind(R"({"id":42,"nick":"n","mapname":"Level1","mapid":"Level1","type":"fail","time":0,"len":2,)"
                         R"("distance":0,"version":"","ghost":"{\")",
                         0),
              0u);
    auto back = json::FromJson<GetGhostPayload>(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, g);
    // The second parse, now of the inner text, must yield the full record.
    auto record = json::FromJson<GhostData>(back->ghost);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(*record, SmallRecord());

    // Filled in declaration order, which is also the key order; an empty error is still written.
    ResultGhostUpload answer{"1.2.3.4", "ok", "Level1", "n", ""};
    EXPECT_EQ(json::ToJson(answer), R"({"ip":"1.2.3.4","res":"ok","map":"Level1","nick":"n","error":""})");
}

TEST(GhostMessages, DatesAreIsoUtcWithMilliseconds) {
    using namespace std::chrono;
    // The count ends in 789 milliseconds, which must appear as the fraction. The epoch below
    // checks that zeros are padded to full width.
    system_clock::time_point t{milliseconds(1714566896789)};
    EXPECT_EQ(FormatGhostDate(t), "2024-05-01T12:34:56.789Z");
    EXPECT_EQ(FormatGhostDate(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

}  // namespace
}  // namespace echo::game
