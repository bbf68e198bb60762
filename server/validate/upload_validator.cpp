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

// Code points of valid UTF-8 (the JSON parser has already validated the encoding).
size_t CodePoints(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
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

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool IsVersionChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '_' || c == '-' || c == '+';
}

enum class FieldKind { Text, Int32 };
struct FieldSpec {
    const char* key;
    FieldKind kind;
};
// Every key of the upload message; all are required.
constexpr std::array<FieldSpec, 10> kFields = {{{"nick", FieldKind::Text},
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
    for (const FieldSpec& spec : kFields) {
        const Value* v = doc.Find(spec.key);
        const std::string key = spec.key;
        if (!v)
            return Reject(422, "missing_field", "missing field '" + key + "'");
        if (spec.kind == FieldKind::Text && !v->IsString()) {
            return Reject(422, "wrong_type", "field '" + key + "' must be a text");
        }
        if (spec.kind == FieldKind::Int32) {
            if (!v->IsInteger())
                return Reject(422, "wrong_type", "field '" + key + "' must be an integer");
            const int64_t n = v->AsInt64();
            if (n < 0 || n > INT32_MAX) {
                return Reject(422, "out_of_range",
                              "field '" + key + "' must be between 0 and 2147483647");
            }
        }
    }
    return std::nullopt;
}

std::optional<UploadVerdict> CheckFields(const NewGhost& g, const UploadLimits& limits) {
    if (g.nick.empty() || IsBlank(g.nick) || CodePoints(g.nick) > limits.maxNickChars ||
        HasControl(g.nick)) {
        return Reject(422, "bad_nick",
                      "field 'nick' must be 1 to " + std::to_string(limits.maxNickChars) +
                          " characters without control characters");
    }
    if (!IsSafeName(g.mapid, limits.maxIdChars)) {
        return Reject(422, "bad_mapid",
                      "field 'mapid' must be 1 to " + std::to_string(limits.maxIdChars) +
                          " of A-Z a-z 0-9 _ -");
    }
    if (g.mapname != g.mapid)
        return Reject(422, "bad_mapname", "field 'mapname' must equal 'mapid'");
    if (!IsSafeName(g.flag, limits.maxIdChars)) {
        return Reject(422, "bad_flag",
                      "field 'flag' must be 1 to " + std::to_string(limits.maxIdChars) +
                          " of A-Z a-z 0-9 _ -");
    }
    if (g.type != "success" && g.type != "fail") {
        return Reject(422, "bad_type", "field 'type' must be \"success\" or \"fail\"");
    }
    if (g.len < 1 || g.len > limits.maxSamples) {
        return Reject(422, "bad_len",
                      "field 'len' must be between 1 and " + std::to_string(limits.maxSamples));
    }
    bool versionOk = !g.version.empty() && g.version.size() <= limits.maxVersionChars;
    for (char c : g.version)
        versionOk = versionOk && IsVersionChar(c);
    if (!versionOk) {
        return Reject(422, "bad_version",
                      "field 'version' must be 1 to " + std::to_string(limits.maxVersionChars) +
                          " of A-Z a-z 0-9 . _ - +");
    }
    return std::nullopt;
}

// The embedded record must be a ghost record describing the same run as the message around it.
std::optional<UploadVerdict> CheckGhost(const NewGhost& g, const UploadLimits& limits) {
    if (g.ghostText.empty())
        return Reject(422, "bad_ghost", "field 'ghost' is empty");
    echo::Result<echo::game::GhostData> parsed =
        echo::json::FromJson<echo::game::GhostData>(g.ghostText);
    if (!parsed.ok())
        return Reject(422, "bad_ghost",
                      "field 'ghost' is not a ghost record: " + parsed.error().message);
    const echo::game::GhostData& record = parsed.value();
    auto mismatch = [](const char* key) {
        return Reject(422, "ghost_mismatch",
                      std::string("ghost field '") + key + "' differs from the upload");
    };
    if (record.nick != g.nick)
        return mismatch("nick");
    if (record.mapname != g.mapname)
        return mismatch("mapname");
    if (record.mapid != g.mapid)
        return mismatch("mapid");
    if (record.flag != g.flag)
        return mismatch("flag");
    if (record.time != g.time)
        return mismatch("time");
    if (record.len != g.len)
        return mismatch("len");
    if (record.distance != g.distance)
        return mismatch("distance");
    if (record.type != g.type)
        return mismatch("type");
    if (record.moves.size() != static_cast<size_t>(g.len) ||
        record.moves.size() > static_cast<size_t>(limits.maxSamples)) {
        return Reject(422, "bad_moves", "ghost 'moves' must hold exactly 'len' samples");
    }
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
