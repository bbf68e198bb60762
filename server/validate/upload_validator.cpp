#include "server/validate/upload_validator.h"

#include <array>
#include <optional>

#include "game/ghost/ghost_data.h"
#include "game/ghost/ghost_messages.h"
#include "platform/json/record.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"

namespace ghostd {
namespace {

using echo::json::Value;

UploadVerdict Reject(int status, std::string reason, std::string message) {
    UploadVerdict verdict;
    verdict.rejection = {status, std::move(reason), std::move(message)};
    return verdict;
}

// UTF-16 code units of valid UTF-8 (the JSON parser has already validated the encoding): one per
// code point, two for those beyond the basic plane (4-byte sequences).
size_t Utf16Units(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) n += 1;
        if ((c & 0xF8) == 0xF0) n += 1;
    }
    return n;
}

// C0 controls, DEL and C1 controls (U+0080..U+009F, encoded C2 80..C2 9F).
bool HasControl(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

enum class FieldKind { Text, Int32 };
struct FieldInfo {
    const char* key;
    FieldKind kind;
};
// Every key of the upload message; all are required.
constexpr std::array<FieldInfo, 10> kFields = {{{"nick", FieldKind::Text},
                                                {"flag", FieldKind::Text},
                                                {"mapname", FieldKind::Text},
                                                {"mapid", FieldKind::Text},
                                                {"type", FieldKind::Text},
                                                {"time", FieldKind::Int32},
                                                {"len", FieldKind::Int32},
                                                {"distance", FieldKind::Int32},
                                                {"version", FieldKind::Text},
                                                {"ghost", FieldKind::Text}}};

std::optional<UploadVerdict> CheckShape(const Value& doc) {
    if (!doc.IsObject())
        return Reject(400, "not_object", "the upload must be a JSON object");
    for (const FieldInfo& field : kFields) {
        const Value* v = doc.Find(field.key);
        const std::string key = field.key;
        if (!v)
            return Reject(422, "missing_field", "missing field '" + key + "'");
        if (field.kind == FieldKind::Text && !v->IsString()) {
            return Reject(422, "wrong_type", "field '" + key + "' must be a text");
        }
        if (field.kind == FieldKind::Int32) {
            if (!v->IsInteger())
                return Reject(422, "wrong_type", "field '" + key + "' must be an integer");
            const int64_t n = v->AsInt64();
            if (n < INT32_MIN || n > INT32_MAX) {
                return Reject(422, "out_of_range",
                              "field '" + key + "' must be a 32-bit integer");
            }
        }
    }
    return std::nullopt;
}

// The message's own fields. The game may send an empty nickname (a player can clear it in the
// settings) and any flag picture name, so those are only bounded, not patterned.
std::optional<UploadVerdict> CheckFields(const NewGhost& g, const UploadLimits& limits) {
    if (Utf16Units(g.nick) > limits.maxNickUnits || HasControl(g.nick)) {
        return Reject(422, "bad_nick",
                      "field 'nick' must be at most " + std::to_string(limits.maxNickUnits) +
                          " characters without control characters");
    }
    if (!IsSafeName(g.mapid, limits.maxIdChars)) {
        return Reject(422, "bad_mapid",
                      "field 'mapid' must be 1 to " + std::to_string(limits.maxIdChars) +
                          " of A-Z a-z 0-9 _ -");
    }
    if (g.mapname != g.mapid)
        return Reject(422, "bad_mapname", "field 'mapname' must equal 'mapid'");
    if (g.type != "success" && g.type != "fail") {
        return Reject(422, "bad_type", "field 'type' must be \"success\" or \"fail\"");
    }
    if (g.version.size() > limits.maxVersionBytes) {
        return Reject(422, "bad_version",
                      "field 'version' must be at most " + std::to_string(limits.maxVersionBytes) +
                          " bytes");
    }
    if (g.len < 0 || g.len > limits.maxSamples) {
        return Reject(422, "bad_len",
                      "field 'len' must be between 0 and " + std::to_string(limits.maxSamples));
    }
    return std::nullopt;
}

// The embedded text must be a ghost record of the same level whose sample count is the message's
// `len`; the record's other fields are the game's business and are stored as they came.
std::optional<UploadVerdict> CheckGhost(const NewGhost& g, const UploadLimits& limits) {
    if (g.ghostText.empty())
        return Reject(422, "bad_ghost", "field 'ghost' is empty");
    echo::Result<echo::game::GhostData> parsed =
        echo::json::FromJson<echo::game::GhostData>(g.ghostText);
    if (!parsed.ok())
        return Reject(422, "bad_ghost",
                      "field 'ghost' is not a ghost record: " + parsed.error().message);
    const echo::game::GhostData& record = parsed.value();
    if (record.mapid != g.mapid)
        return Reject(422, "ghost_mismatch", "ghost field 'mapid' differs from the upload");
    if (record.moves.size() > static_cast<size_t>(limits.maxSamples)) {
        return Reject(422, "bad_moves",
                      "ghost 'moves' holds more than " + std::to_string(limits.maxSamples) +
                          " samples");
    }
    if (record.moves.size() != static_cast<size_t>(g.len))
        return Reject(422, "bad_moves", "ghost 'moves' must hold exactly 'len' samples");
    return std::nullopt;
}

}  // namespace

bool IsSafeName(std::string_view text, size_t maxChars) {
    if (text.empty() || text.size() > maxChars)
        return false;
    for (char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                        (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

UploadVerdict ValidateUpload(std::string_view body, const UploadLimits& limits) {
    if (body.size() > limits.maxBodyBytes) {
        return Reject(
            413, "body_too_large",
            "the upload is larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    }
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return Reject(400, "empty_body", "the upload body is empty");
    }
    echo::Result<Value> doc = echo::json::Parse(body);
    if (!doc.ok())
        return Reject(400, "bad_json", "the upload is not valid JSON: " + doc.error().message);
    if (auto bad = CheckShape(doc.value()))
        return std::move(*bad);

    // The record reader is stricter about integers than the document tree (it refuses "2.0"), and
    // it is what the game itself reads with.
    echo::Result<echo::game::UploadPayload> payload =
        echo::json::FromJson<echo::game::UploadPayload>(body);
    if (!payload.ok())
        return Reject(422, "wrong_type",
                      "the upload has a field of the wrong type: " + payload.error().message);
    echo::game::UploadPayload& p = payload.value();
    UploadVerdict verdict;
    NewGhost& g = verdict.ghost;
    g.nick = std::move(p.nick);
    g.flag = std::move(p.flag);
    g.mapname = std::move(p.mapname);
    g.mapid = std::move(p.mapid);
    g.type = std::move(p.type);
    g.time = p.time;
    g.len = p.len;
    g.distance = p.distance;
    g.version = std::move(p.version);
    g.ghostText = std::move(p.ghost);
    if (auto bad = CheckFields(g, limits))
        return std::move(*bad);
    if (auto bad = CheckGhost(g, limits))
        return std::move(*bad);
    verdict.ok = true;
    return verdict;
}

UploadVerdict ValidateRecordFile(std::string_view recordText, std::string_view version,
                                 const UploadLimits& limits) {
    echo::Result<echo::game::GhostData> parsed =
        echo::json::FromJson<echo::game::GhostData>(recordText);
    if (!parsed.ok())
        return Reject(422, "bad_ghost", "not a ghost record: " + parsed.error().message);
    // Built as the game builds its upload, so a seeded ghost meets exactly the checks of an upload.
    const std::string body = echo::json::ToJson(echo::game::UploadPayload::From(
        parsed.value(), std::string(version), std::string(recordText)));
    return ValidateUpload(body, limits);
}

}  // namespace ghostd
