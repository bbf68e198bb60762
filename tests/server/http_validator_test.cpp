// The upload check on its own: what it accepts, exactly what it hands to the store, and a table of
// refusals with their status and reason code.

#include <gtest/gtest.h>

#include <functional>

#include "game/record/ghost_messages.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "server/validate/upload_validator.h"

namespace ghostd {
namespace {

using echo::game::GhostData;
using echo::game::UploadPayload;

// The base record that the other helpers vary. The number of moves equals len, as the check
// demands, and with two samples they are 0,0,0 and 1,2,3. The refusal table searches the written
// JSON for pieces such as "len":2, "distance":1234 and "x":1, so changing a value here means
// changing those cases too.
GhostData Record(int samples = 2) {
    GhostData r;
    r.nick = "Ann";
    r.mapname = r.mapid = "Level1";
    r.flag = "goFlag";
    r.len = samples;
    r.distance = 1234;
    r.type = "success";
    for (int i = 0; i < samples; ++i) r.moves.push_back({i, 2 * i, 3 * i, 707, 707});
    return r;
}

// The message fields come from record while text travels untouched as the ghost, so a test can
// make the two disagree.
std::string Body(const GhostData& record, const std::string& text, const std::string& version = "0.1.0") {
    return echo::json::ToJson(UploadPayload::From(record, version, text));
}

// The ghost text starts with a space, gains an unknown key right after its opening brace and ends
// in a newline. A validator that parsed the record and wrote it out again would lose these, so the
// comparison of ghostText catches it.
TEST(UploadValidator, AcceptsTheGameUploadAndKeepsTheGhostTextExactly) {
    const GhostData record = Record();
    // Spacing and an unknown key inside the record are the uploader's and stay as sent.
    const std::string text = " {\"unknown\":{\"k\":[1,2]}," + echo::json::ToJson(record).substr(1) + "\n";
    UploadVerdict v = ValidateUpload(Body(record, text));
    ASSERT_TRUE(v.ok) << v.rejection.message;
    EXPECT_EQ(v.ghost.ghostText, text);
    EXPECT_EQ(v.ghost.nick, "Ann");
    EXPECT_EQ(v.ghost.mapid, "Level1");
    EXPECT_EQ(v.ghost.mapname, "Level1");
    EXPECT_EQ(v.ghost.flag, "goFlag");
    EXPECT_EQ(v.ghost.type, "success");
    EXPECT_EQ(v.ghost.len, 2);
    EXPECT_EQ(v.ghost.distance, 1234);
    EXPECT_EQ(v.ghost.version, "0.1.0");
    // The body says nothing about where it came from, so the check leaves the client address
    // empty.
    EXPECT_TRUE(v.ghost.clientIp.empty());
}

// The written form of a payload starts with nick and ends with version and ghost; here ghost is
// set near the start and nick last, next to a key the payload does not have.
TEST(UploadValidator, AcceptsUnknownTopLevelKeysAndAnyKeyOrder) {
    const GhostData record = Record();
    const std::string text = echo::json::ToJson(record);
    echo::json::Value body = echo::json::Value::Object();
    body.Set("extra", echo::json::Value::Array());
    body.Set("ghost", text);
    body.Set("version", "1");
    body.Set("distance", 1234);
    body.Set("len", 2);
    body.Set("time", 0);
    body.Set("type", "success");
    body.Set("mapid", "Level1");
    body.Set("mapname", "Level1");
    body.Set("flag", "goFlag");
    body.Set("nick", "Ann");
    UploadVerdict v = ValidateUpload(echo::json::Write(body));
    ASSERT_TRUE(v.ok) << v.rejection.message;
    EXPECT_EQ(v.ghost.ghostText, text);
}

// The body is a function, so a large one is built only when its turn comes in the loop.
struct Case {
    const char* name;
    std::function<std::string()> body;
    int status;
    const char* reason;
};

// The ghost text is written before change runs, so a change reaches only the message: setting
// p.len to 36001 leaves a record of two samples inside. A case that wants to damage the record
// edits p.ghost itself.
std::string Payload(const std::function<void(UploadPayload&)>& change) {
    const GhostData record = Record();
    UploadPayload p = UploadPayload::From(record, "0.1.0", echo::json::ToJson(record));
    change(p);
    return echo::json::ToJson(p);
}

// The reverse of Payload: the message still describes the unchanged Record() and only the record
// inside the ghost text is altered.
std::string WithRecord(const std::function<void(GhostData&)>& change) {
    GhostData r = Record();
    change(r);
    return Body(Record(), echo::json::ToJson(r));
}

// A packed upload is checked from its fields: wherever a JSON body is exactly the written form of
// its fields, checking those fields gives the JSON's verdict and the same ghost.
void ExpectTheFieldsCheckedAlike(const std::string& body, const UploadLimits& limits, const UploadVerdict& json) {
    // A body that does not parse, or that comes out differently when written again, has no equal
    // set of fields and is passed over without a failure. For example, a distance sent as 1.234e3
    // can never be written back that way from an integer field.
    auto payload = echo::json::FromJson<UploadPayload>(body);
    if (!payload.ok() || echo::json::ToJson(*payload) != body) return;
    const UploadVerdict fields = ValidatePayload(*payload, limits);
    // The comparison also runs for refused uploads, so both ways must agree on status, reason and
    // message, and on whatever they filled into the ghost before refusing.
    EXPECT_EQ(fields.ok, json.ok);
    EXPECT_EQ(fields.rejection.status, json.rejection.status);
    EXPECT_EQ(fields.rejection.reason, json.rejection.reason);
    EXPECT_EQ(fields.rejection.message, json.rejection.message);
    EXPECT_EQ(fields.ghost.ghostText, json.ghost.ghostText);
    EXPECT_EQ(fields.ghost.nick, json.ghost.nick);
    EXPECT_EQ(fields.ghost.flag, json.ghost.flag);
    EXPECT_EQ(fields.ghost.mapid, json.ghost.mapid);
    EXPECT_EQ(fields.ghost.len, json.ghost.len);
    EXPECT_EQ(fields.ghost.time, json.ghost.time);
    EXPECT_EQ(fields.ghost.version, json.ghost.version);
    EXPECT_EQ(fields.ghost.playerHash, json.ghost.playerHash);
    EXPECT_EQ(fields.ghost.runId, json.ghost.runId);
    // Compares the parsed record as well, though by its number of samples only.
    EXPECT_EQ(fields.record.moves.size(), json.record.moves.size());
}

// Besides single faults, the table pins down which one is reported when a body has several: a
// syntax fault or repeated key gives 400 before a wrong type gives 422. Cases about mapid change
// mapname along with it, because a difference between the two is a refusal of its own.
TEST(UploadValidator, RefusesEachBadUploadWithItsStatusAndReason) {
    const std::vector<Case> cases = {
        {"empty", [] { return std::string(); }, 400, "empty_body"},
        {"blank", [] { return std::string(" \r\n\t"); }, 400, "empty_body"},
        {"not json", [] { return std::string("ghost=1"); }, 400, "bad_json"},
        {"trailing text", [] { return Payload([](auto&) {}) + "x"; }, 400, "bad_json"},
        {"bad utf-8", [] { return Payload([](auto& p) { p.nick = "A"; }).replace(9, 1, "\xff"); }, 400, "bad_json"},
        {"duplicate key", [] { return "{\"nick\":\"a\"," + Payload([](auto&) {}).substr(1); }, 400, "bad_json"},
        {"repeated unknown key", [] { return "{\"x\":1,\"x\":2," + Payload([](auto&) {}).substr(1); }, 400, "bad_json"},
        {"repeated key inside an unknown value",
         [] { return "{\"x\":[{\"k\":1,\"k\":2}]," + Payload([](auto&) {}).substr(1); }, 400, "bad_json"},
        {"repeated key inside a mistyped field",
         [] {
             // Time is an integer field, so the object alone would be a wrong type with 422. The
             // repeated k inside it must still be noticed and make the whole body bad JSON.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"time\":0"), 8, "\"time\":{\"k\":1,\"k\":2}");
         },
         400, "bad_json"},
        {"wrong type before a syntax fault",
         [] {
             // The wrong type comes first in the text and the stray comma before the last brace
             // comes after it, so the check may not answer 422 until it has read the body to its
             // end.
             std::string b = Payload([](auto&) {});
             b.replace(b.find("\"time\":0"), 8, "\"time\":\"0\"");
             return b.replace(b.size() - 1, 1, ",}");
         },
         400, "bad_json"},
        {"broken array", [] { return std::string("[1,"); }, 400, "bad_json"},
        {"array", [] { return std::string("[]"); }, 400, "not_object"},
        {"text", [] { return std::string("\"x\""); }, 400, "not_object"},
        {"missing version",
         [] {
             // Cuts from the comma before version up to the comma before ghost, which leaves valid
             // JSON lacking just that field. This relies on version being written directly before
             // ghost.
             std::string b = Payload([](auto&) {});
             const size_t at = b.find(",\"version\"");
             return b.erase(at, b.find(",\"ghost\"") - at);
         },
         422, "missing_field"},
        {"time as text",
         [] {
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"time\":0"), 8, "\"time\":\"0\"");
         },
         422, "wrong_type"},
        {"len as float",
         [] {
             // 2.0 is a whole number, but a fraction part in the text is enough to make it a wrong
             // type for an integer field.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"len\":2"), 7, "\"len\":2.0");
         },
         422, "wrong_type"},
        {"time as null",
         [] {
             // A null counts as a present value of the wrong type, not as a missing field.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"time\":0"), 8, "\"time\":null");
         },
         422, "wrong_type"},
        {"distance with exponent",
         [] {
             // 1.234e3 equals the 1234 it replaces, so only the way the number is written is at
             // fault.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"distance\":1234"), 15, "\"distance\":1.234e3");
         },
         422, "wrong_type"},
        {"first field at fault named, not the first one read",
         [] {
             // Two faults at once: len is text and nick is gone. A reader meets the bad len first
             // and knows that nick is missing only at the end, yet nick comes earlier in the field
             // order and must be the one reported.
             std::string b = Payload([](auto&) {});
             b.replace(b.find("\"len\":2"), 7, "\"len\":\"2\"");
             const size_t at = b.find("\"nick\":\"Ann\",");
             return b.erase(at, 13);
         },
         422, "missing_field"},
        {"len too big for 32 bits with a fraction",
         [] {
             // Here the range outranks the form: 2.0 is a wrong type, but 2147483648.0 lies beyond
             // 32 bits and is reported as out of range.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"len\":2"), 7, "\"len\":2147483648.0");
         },
         422, "out_of_range"},
        {"len too big for 32 bits",
         [] {
             // 2147483648 is 2^31, one more than a signed 32-bit integer holds.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"len\":2"), 7, "\"len\":2147483648");
         },
         422, "out_of_range"},
        {"time of 2^64, too big for any integer",
         [] {
             // One more than the largest unsigned 64-bit value, so the number must be refused
             // without being wrapped to 0, which would be a valid time.
             std::string b = Payload([](auto&) {});
             return b.replace(b.find("\"time\":0"), 8, "\"time\":18446744073709551616");
         },
         422, "out_of_range"},
        {"ghost as object",
         [] {
             // The short ghost "G" gives the replacement an exact three-character target, quotes
             // included.
             std::string b = Payload([](auto& p) { p.ghost = "G"; });
             return b.replace(b.find("\"G\""), 3, "{}");
         },
         422, "wrong_type"},
        {"17 characters", [] { return Payload([](auto& p) { p.nick = std::string(17, 'x'); }); }, 422, "bad_nick"},
        {"newline in nick", [] { return Payload([](auto& p) { p.nick = "a\nb"; }); }, 400, "bad_nick"},
        {"C1 control in nick", [] { return Payload([](auto& p) { p.nick = "a\xc2\x85"; }); }, 400, "bad_nick"},
        {"DEL in nick", [] { return Payload([](auto& p) { p.nick = "a\x7f"; }); }, 400, "bad_nick"},
        {"right-to-left override in nick", [] { return Payload([](auto& p) { p.nick = "a\xe2\x80\xaegnp"; }); }, 400,
         "bad_nick"},
        {"isolate in nick",
         [] {
             // The literal is split because a hex escape takes in every hex digit that follows;
             // joined, the a and b would become part of \xa7. The cases below that split before
             // Ann and Flag do so for the same reason.
             return Payload([](auto& p) {
                 p.nick =
                     "\xe2\x81\xa7"
                     "ab";
             });
         },
         400, "bad_nick"},
        {"right-to-left mark in nick", [] { return Payload([](auto& p) { p.nick = "ab\xe2\x80\x8f"; }); }, 400,
         "bad_nick"},
        {"zero-width space in nick", [] { return Payload([](auto& p) { p.nick = "A\xe2\x80\x8bnn"; }); }, 400,
         "bad_nick"},
        {"zero-width joiner in nick", [] { return Payload([](auto& p) { p.nick = "A\xe2\x80\x8dn"; }); }, 400,
         "bad_nick"},
        {"byte order mark in nick",
         [] {
             return Payload([](auto& p) {
                 p.nick =
                     "\xef\xbb\xbf"
                     "Ann";
             });
         },
         400, "bad_nick"},
        {"tab in flag", [] { return Payload([](auto& p) { p.flag = "go\tFlag"; }); }, 400, "bad_flag"},
        {"override in flag", [] { return Payload([](auto& p) { p.flag = "\xe2\x80\xadgoFlag"; }); }, 400, "bad_flag"},
        {"word joiner in flag",
         [] {
             return Payload([](auto& p) {
                 p.flag =
                     "go\xe2\x81\xa0"
                     "Flag";
             });
         },
         400, "bad_flag"},
        {"empty mapid", [] { return Payload([](auto& p) { p.mapid = p.mapname = ""; }); }, 422, "bad_mapid"},
        {"mapid with dots", [] { return Payload([](auto& p) { p.mapid = p.mapname = ".."; }); }, 422, "bad_mapid"},
        {"mapid with slash", [] { return Payload([](auto& p) { p.mapid = p.mapname = "a/b"; }); }, 422, "bad_mapid"},
        {"mapid with quote", [] { return Payload([](auto& p) { p.mapid = p.mapname = "a'--"; }); }, 422, "bad_mapid"},
        {"mapid of 65", [] { return Payload([](auto& p) { p.mapid = p.mapname = std::string(65, 'L'); }); }, 422,
         "bad_mapid"},
        {"mapname differs", [] { return Payload([](auto& p) { p.mapname = "Level2"; }); }, 422, "bad_mapname"},
        {"type dash", [] { return Payload([](auto& p) { p.type = "-"; }); }, 422, "bad_type"},
        {"len over the limit", [] { return Payload([](auto& p) { p.len = 36001; }); }, 422, "bad_len"},
        {"version of 33", [] { return Payload([](auto& p) { p.version = std::string(33, '1'); }); }, 422,
         "bad_version"},
        {"ghost empty", [] { return Payload([](auto& p) { p.ghost = ""; }); }, 422, "bad_ghost"},
        {"ghost not json", [] { return Payload([](auto& p) { p.ghost = "{\"nick\":\"Ann\""; }); }, 422, "bad_ghost"},
        {"ghost wrong type", [] { return Payload([](auto& p) { p.ghost = "{\"len\":\"2\"}"; }); }, 422, "bad_ghost"},
        {"ghost sample not int",
         [] { return Payload([](auto& p) { p.ghost.replace(p.ghost.find("\"x\":1"), 5, "\"x\":1.5"); }); }, 422,
         "bad_ghost"},
        {"ghost without keys", [] { return Payload([](auto& p) { p.ghost = "{}"; }); }, 422, "ghost_mismatch"},
        {"ghost of another level", [] { return WithRecord([](auto& r) { r.mapid = r.mapname = "Level2"; }); }, 422,
         "ghost_mismatch"},
        {"more than 36,000 samples",
         [] {
             // Message and record agree on 36001 samples, so the limit is the only fault. The
             // earlier case over the limit changes just the message's len.
             GhostData r = Record(36001);
             return Body(r, echo::json::ToJson(r));
         },
         422, "bad_len"},
        {"moves short of len", [] { return WithRecord([](auto& r) { r.moves.pop_back(); }); }, 422, "bad_moves"},
    };
    // A full hour of samples is larger than the default body limit, so the table lifts it.
    UploadLimits limits;
    limits.maxBodyBytes = 8 << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = c.body();
        UploadVerdict v = ValidateUpload(body, limits);
        // Runs before the assertion below, so the two ways of checking are compared even for a
        // body that was wrongly accepted.
        ExpectTheFieldsCheckedAlike(body, limits, v);
        // A failure here leaves the whole test, since an accepted body has no rejection to look
        // at; the expectations after it let the loop go on.
        ASSERT_FALSE(v.ok) << body;
        EXPECT_EQ(v.rejection.status, c.status);
        EXPECT_EQ(v.rejection.reason, c.reason) << v.rejection.message;
        EXPECT_FALSE(v.rejection.message.empty());
    }
}

// What the game can send and the service must take: a cleared nickname, any flag picture name, a
// run that ended before its first sample, negative or odd numbers, and a record whose other fields
// differ from the message (the record is stored as it came).
TEST(UploadValidator, AcceptsWhatTheGameMaySend) {
    const std::vector<std::pair<const char*, std::function<std::string()>>> cases = {
        {"empty nick", [] { return Payload([](auto& p) { p.nick = ""; }); }},
        {"flag with space", [] { return Payload([](auto& p) { p.flag = "United Kingdom"; }); }},
        {"letters of other scripts in nick",
         [] {
             // Five characters of one to three bytes each. The literal is split so that the a is
             // not read as another digit of \x87.
             return Payload([](auto& p) {
                 p.nick =
                     "\xc3\x87"
                     "a\xc4\x9f\xd7\x90\xe2\x98\x83";
             });
         }},
        {"empty flag", [] { return Payload([](auto& p) { p.flag = ""; }); }},
        {"negative time", [] { return Payload([](auto& p) { p.time = -5; }); }},
        {"empty version", [] { return Payload([](auto& p) { p.version = ""; }); }},
        {"version with space", [] { return Payload([](auto& p) { p.version = "1.0 beta"; }); }},
        {"no samples",
         [] {
             // Here len is 0 and moves is empty, so the two still agree.
             GhostData r = Record(0);
             return Body(r, echo::json::ToJson(r));
         }},
        {"36,000 samples",
         [] {
             // The largest accepted length; the refusal table has 36001, one sample more.
             GhostData r = Record(36000);
             return Body(r, echo::json::ToJson(r));
         }},
        {"record nick differs", [] { return WithRecord([](auto& r) { r.nick = "Eve"; }); }},
        {"record type differs", [] { return WithRecord([](auto& r) { r.type = "fail"; }); }},
    };
    UploadLimits limits;
    limits.maxBodyBytes = 8 << 20;
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        const std::string text = body();
        UploadVerdict v = ValidateUpload(text, limits);
        // Only an expectation, so one refused case does not hide the results of those after it.
        EXPECT_TRUE(v.ok) << v.rejection.reason << ": " << v.rejection.message;
        ExpectTheFieldsCheckedAlike(text, limits, v);
    }
}

// The limit is 16 units, counted neither in bytes nor in characters. Message and record are both
// made from r, so the nickname is the same in both.
TEST(UploadValidator, NicksCountUtf16Units) {
    GhostData r = Record();
    r.nick.clear();
    for (int i = 0; i < 16; ++i) r.nick += "\xe2\x98\x83";  // 16 snowmen: 16 units, 48 bytes
    EXPECT_TRUE(ValidateUpload(Body(r, echo::json::ToJson(r))).ok);
    // The 17th unit, which takes the nickname one past the limit.
    r.nick += "x";
    EXPECT_EQ(ValidateUpload(Body(r, echo::json::ToJson(r))).rejection.reason, "bad_nick");
    // A character beyond the basic plane takes two units: 15 + 2 is one too many.
    r.nick = std::string(15, 'a') + "\xf0\x9f\x91\xbb";
    EXPECT_EQ(ValidateUpload(Body(r, echo::json::ToJson(r))).rejection.reason, "bad_nick");
    // 14 letters and one two-unit character make exactly 16 units, so this one passes.
    r.nick = std::string(14, 'a') + "\xf0\x9f\x91\xbb";
    EXPECT_TRUE(ValidateUpload(Body(r, echo::json::ToJson(r))).ok);
}

TEST(UploadValidator, RefusesBodiesOverTheLimit) {
    UploadLimits limits;
    // The body is 101 spaces, one byte over. Blank text within the limit is refused as empty_body,
    // so the 413 shows that the size is checked before the content.
    limits.maxBodyBytes = 100;
    UploadVerdict v = ValidateUpload(std::string(101, ' '), limits);
    EXPECT_EQ(v.rejection.status, 413);
    EXPECT_EQ(v.rejection.reason, "body_too_large");
}

// A record file comes without a message around it: level and other fields are taken from the
// record itself, and the version is the one the caller passes.
TEST(UploadValidator, RecordFilesPassTheSameCheckWithTheirOwnLevel) {
    GhostData r = Record(3);
    r.mapid = r.mapname = "DevCourse";
    const std::string text = echo::json::ToJson(r);
    UploadVerdict v = ValidateRecordFile(text, "import");
    ASSERT_TRUE(v.ok) << v.rejection.message;
    EXPECT_EQ(v.ghost.mapid, "DevCourse");
    EXPECT_EQ(v.ghost.ghostText, text);
    EXPECT_EQ(v.ghost.version, "import");

    r.type = "-";  // a run still being recorded
    EXPECT_EQ(ValidateRecordFile(echo::json::ToJson(r), "import").rejection.reason, "bad_type");
    // The same kind of text sent as an upload body is bad_json; here the text is the ghost itself,
    // so the reason is bad_ghost.
    EXPECT_EQ(ValidateRecordFile("not json", "import").rejection.reason, "bad_ghost");
}

}  // namespace
}  // namespace ghostd
