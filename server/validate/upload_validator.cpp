#include "server/validate/upload_validator.h"

#include <array>
#include <cmath>
#include <optional>
#include <unordered_set>

#include <openssl/sha.h>

#include "game/record/ghost_data.h"
#include "game/record/ghost_messages.h"
#include "platform/json/reader.h"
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
// True for a code point a name shown to other players must not hold: control characters (C0, DEL,
// C1), the line and paragraph separators, bidirectional marks, embeddings, overrides and isolates
// (which reorder the text around them) and zero-width characters (which hide or join).
bool IsHiddenOrControl(uint32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    if (c == 0x061C || c == 0x180E || c == 0xFEFF) return true;
    if (c >= 0x200B && c <= 0x200F) return true;  // zero-width space, non-joiner, joiner; LRM, RLM
    if (c >= 0x2028 && c <= 0x202E) return true;  // separators; LRE, RLE, PDF, LRO, RLO
    if (c >= 0x2060 && c <= 0x2069) return true;  // word joiner, invisible operators; isolates
    return false;
}

// True when text (valid UTF-8, as the JSON reader left it) holds such a character.
bool HasHiddenOrControl(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + length > text.size()) return true;
        uint32_t c = length == 1 ? b : length == 2 ? (b & 0x1Fu) : length == 3 ? (b & 0x0Fu) : (b & 0x07u);
        for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        if (IsHiddenOrControl(c)) return true;
        i += length;
    }
    return false;
}

// Every key of the upload message, in the order a refusal names the first one at fault; the
// first ten are required, the run's player, level version and id come from newer games only. Texts land in the ghost's
// own fields, so each is decoded exactly once.
enum class FieldKind { Text, Int32 };
struct FieldInfo {
    const char* key;
    FieldKind kind;
    std::string NewGhost::*text;
    int32_t NewGhost::*number;
};
constexpr size_t kRequiredFields = 10;
constexpr std::array<FieldInfo, 13> kFields = {{
    {"nick", FieldKind::Text, &NewGhost::nick, nullptr},
    {"flag", FieldKind::Text, &NewGhost::flag, nullptr},
    {"mapname", FieldKind::Text, &NewGhost::mapname, nullptr},
    {"mapid", FieldKind::Text, &NewGhost::mapid, nullptr},
    {"type", FieldKind::Text, &NewGhost::type, nullptr},
    {"time", FieldKind::Int32, nullptr, &NewGhost::time},
    {"len", FieldKind::Int32, nullptr, &NewGhost::len},
    {"distance", FieldKind::Int32, nullptr, &NewGhost::distance},
    {"version", FieldKind::Text, &NewGhost::version, nullptr},
    {"ghost", FieldKind::Text, &NewGhost::ghostText, nullptr},
    {"player", FieldKind::Text, &NewGhost::player, nullptr},
    {"level_version", FieldKind::Text, &NewGhost::levelVersion, nullptr},
    {"run_id", FieldKind::Text, &NewGhost::runId, nullptr},
}};

enum class FieldState { Missing, Ok, WrongType, OutOfRange };

UploadVerdict BadJson(const echo::Error& error) {
    return Reject(400, "bad_json", "the upload is not valid JSON: " + error.message);
}

// A value of a field the upload does not use, or of the wrong type, is passed over but must still
// be valid JSON without repeated keys at any depth, as for a full document parse.
bool SkipChecked(echo::json::Reader& r, std::string_view body, std::optional<echo::Error>& fault) {
    r.SkipWs();
    const size_t start = r.Offset();
    const char first = r.Peek();
    if (!r.SkipValue(1)) return false;
    if (first == '{' || first == '[') {
        echo::Result<Value> nested = echo::json::Parse(body.substr(start, r.Offset() - start));
        if (!nested.ok()) {
            fault = nested.error();
            return false;
        }
    }
    return true;
}

// An integer as the game writes it: no fraction or exponent, 32 bits. Integral numbers written
// otherwise ("2.0", "2e3") are the wrong type unless they are beyond 32 bits anyway, and so is
// every integer too long for 64 bits (2^64 is out of range, not a fraction).
bool ReadInt32(echo::json::Reader& r, int32_t& out, FieldState& state) {
    bool isInteger = false;
    int64_t integer = 0;
    double number = 0;
    if (!r.ReadNumber(isInteger, integer, number)) return false;
    if (isInteger) {
        if (integer < INT32_MIN || integer > INT32_MAX) {
            state = FieldState::OutOfRange;
        } else {
            out = static_cast<int32_t>(integer);
            state = FieldState::Ok;
        }
        return true;
    }
    const bool integral = std::isfinite(number) && std::trunc(number) == number;
    const bool beyond = number < double(INT32_MIN) || number > double(INT32_MAX);
    state = integral && beyond ? FieldState::OutOfRange : FieldState::WrongType;
    return true;
}

// Reads the upload object in one strict pass: every byte validated, the fields read straight
// into the ghost, the first field at fault (in kFields order) named.
std::optional<UploadVerdict> ReadUpload(std::string_view body, NewGhost& g) {
    echo::json::Reader r(body);
    if (r.Peek() != '{') {
        echo::Result<Value> doc = echo::json::Parse(body);
        if (!doc.ok()) return BadJson(doc.error());
        return Reject(400, "not_object", "the upload must be a JSON object");
    }
    std::array<FieldState, kFields.size()> states{};
    std::unordered_set<std::string> otherKeys;
    std::optional<echo::Error> fault;
    bool ok = r.Consume('{');
    bool more = ok && !r.TryTake('}');
    while (ok && more) {
        std::string_view key;
        if (!(ok = r.ReadKey(key))) break;
        size_t found = kFields.size();
        for (size_t i = 0; i < kFields.size(); ++i) {
            if (key == kFields[i].key) {
                found = i;
                break;
            }
        }
        if (found == kFields.size()) {
            if (!otherKeys.emplace(key).second) {
                ok = r.Fail("repeated key \"" + std::string(key) + "\"");
                break;
            }
            ok = SkipChecked(r, body, fault);
        } else {
            const FieldInfo& field = kFields[found];
            FieldState& state = states[found];
            if (state != FieldState::Missing) {
                ok = r.Fail("repeated key \"" + std::string(key) + "\"");
                break;
            }
            const char next = r.Peek();
            if (field.kind == FieldKind::Text && next == '"') {
                ok = r.ReadString(g.*field.text);
                state = FieldState::Ok;
            } else if (field.kind == FieldKind::Int32 && (next == '-' || (next >= '0' && next <= '9'))) {
                ok = ReadInt32(r, g.*field.number, state);
            } else {
                ok = SkipChecked(r, body, fault);
                state = FieldState::WrongType;
            }
            if (!ok) r.NoteField(field.key);
        }
        if (ok) ok = r.NextOrClose('}', more);
    }
    if (fault) return BadJson(*fault);
    if (!ok || !r.ExpectEnd()) return BadJson(r.MakeError());
    for (size_t i = 0; i < kFields.size(); ++i) {
        const std::string key = kFields[i].key;
        switch (states[i]) {
            case FieldState::Ok:
                break;
            case FieldState::Missing:
                if (i >= kRequiredFields) break;
                return Reject(422, "missing_field", "missing field '" + key + "'");
            case FieldState::WrongType:
                return Reject(422, "wrong_type",
                              kFields[i].kind == FieldKind::Text ? "field '" + key + "' must be a text"
                                                                 : "field '" + key + "' must be an integer");
            case FieldState::OutOfRange:
                return Reject(422, "out_of_range", "field '" + key + "' must be a 32-bit integer");
        }
    }
    return std::nullopt;
}

// The message's own fields. The game may send an empty nickname (a player can clear it in the
// settings) and any flag picture name, so those are only bounded, not patterned.
std::optional<UploadVerdict> CheckFields(const NewGhost& g, const UploadLimits& limits) {
    // Names other players see may not hide, reorder or control the text they appear in.
    if (HasHiddenOrControl(g.nick)) {
        return Reject(400, "bad_nick", "field 'nick' must not hold control, bidirectional or zero-width characters");
    }
    if (HasHiddenOrControl(g.flag)) {
        return Reject(400, "bad_flag", "field 'flag' must not hold control, bidirectional or zero-width characters");
    }
    if (Utf16Units(g.nick) > limits.maxNickUnits) {
        return Reject(422, "bad_nick",
                      "field 'nick' must be at most " + std::to_string(limits.maxNickUnits) + " characters");
    }
    if (!IsSafeName(g.mapid, limits.maxIdChars)) {
        return Reject(422, "bad_mapid",
                      "field 'mapid' must be 1 to " + std::to_string(limits.maxIdChars) + " of A-Z a-z 0-9 _ -");
    }
    if (g.mapname != g.mapid) return Reject(422, "bad_mapname", "field 'mapname' must equal 'mapid'");
    if (g.type != "success" && g.type != "fail") {
        return Reject(422, "bad_type", "field 'type' must be \"success\" or \"fail\"");
    }
    if (g.version.size() > limits.maxVersionBytes) {
        return Reject(422, "bad_version",
                      "field 'version' must be at most " + std::to_string(limits.maxVersionBytes) + " bytes");
    }
    if (g.len < 0 || g.len > limits.maxSamples) {
        return Reject(422, "bad_len", "field 'len' must be between 0 and " + std::to_string(limits.maxSamples));
    }
    if (!g.player.empty() && !IsPlayerKey(g.player)) {
        return Reject(422, "bad_player", "field 'player' must be 32 hexadecimal digits");
    }
    if (!g.levelVersion.empty() && !IsSafeName(g.levelVersion, limits.maxIdChars)) {
        return Reject(
            422, "bad_level_version",
            "field 'level_version' must be 1 to " + std::to_string(limits.maxIdChars) + " of A-Z a-z 0-9 _ -");
    }
    if (!g.runId.empty() && !IsSafeName(g.runId, limits.maxIdChars)) {
        return Reject(422, "bad_run_id",
                      "field 'run_id' must be 1 to " + std::to_string(limits.maxIdChars) + " of A-Z a-z 0-9 _ -");
    }
    return std::nullopt;
}

// The embedded text must be a ghost record of the same level whose sample count is the message's
// `len`; the record's other fields are the game's business and are stored as they came.
// The record read here is kept in record for the run check, which so needs no second reading.
std::optional<UploadVerdict> CheckGhost(const NewGhost& g, const UploadLimits& limits, echo::game::GhostData& record) {
    if (g.ghostText.empty()) return Reject(422, "bad_ghost", "field 'ghost' is empty");
    echo::Result<void> parsed = echo::json::FromJsonInto(g.ghostText, record);
    if (!parsed.ok()) return Reject(422, "bad_ghost", "field 'ghost' is not a ghost record: " + parsed.error().message);
    if (record.mapid != g.mapid) return Reject(422, "ghost_mismatch", "ghost field 'mapid' differs from the upload");
    if (record.moves.size() > static_cast<size_t>(limits.maxSamples)) {
        return Reject(422, "bad_moves",
                      "ghost 'moves' holds more than " + std::to_string(limits.maxSamples) + " samples");
    }
    if (record.moves.size() != static_cast<size_t>(g.len))
        return Reject(422, "bad_moves", "ghost 'moves' must hold exactly 'len' samples");
    return std::nullopt;
}

}  // namespace

bool IsPlayerKey(std::string_view text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

std::string PlayerHash(std::string_view player) {
    std::string lower(player);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    }
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(lower.data()), lower.size(), digest);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : digest) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

bool IsSafeName(std::string_view text, size_t maxChars) {
    if (text.empty() || text.size() > maxChars) return false;
    for (char c : text) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

namespace {

// The checks after the message's fields are read into verdict.ghost.
UploadVerdict CheckRead(UploadVerdict verdict, const UploadLimits& limits) {
    NewGhost& g = verdict.ghost;
    if (auto bad = CheckFields(g, limits)) return std::move(*bad);
    if (auto bad = CheckGhost(g, limits, verdict.record)) return std::move(*bad);
    // Only the key's hash is kept: a stored or served ghost never gives away a player's key.
    if (!g.player.empty()) g.playerHash = PlayerHash(g.player);
    g.player.clear();
    verdict.ok = true;
    return verdict;
}

}  // namespace

UploadVerdict ValidateUpload(std::string_view body, const UploadLimits& limits) {
    if (body.size() > limits.maxBodyBytes) {
        return Reject(413, "body_too_large",
                      "the upload is larger than " + std::to_string(limits.maxBodyBytes) + " bytes");
    }
    if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return Reject(400, "empty_body", "the upload body is empty");
    }
    UploadVerdict verdict;
    if (auto bad = ReadUpload(body, verdict.ghost)) return std::move(*bad);
    return CheckRead(std::move(verdict), limits);
}

UploadVerdict ValidatePayload(echo::game::UploadPayload payload, const UploadLimits& limits) {
    UploadVerdict verdict;
    NewGhost& g = verdict.ghost;
    g.nick = std::move(payload.nick);
    g.flag = std::move(payload.flag);
    g.mapname = std::move(payload.mapname);
    g.mapid = std::move(payload.mapid);
    g.type = std::move(payload.type);
    g.time = payload.time;
    g.len = payload.len;
    g.distance = payload.distance;
    g.version = std::move(payload.version);
    g.ghostText = std::move(payload.ghost);
    g.player = std::move(payload.player);
    g.levelVersion = std::move(payload.level_version);
    g.runId = std::move(payload.run_id);
    return CheckRead(std::move(verdict), limits);
}

UploadVerdict ValidateRecordFile(std::string_view recordText, std::string_view version, const UploadLimits& limits) {
    echo::Result<echo::game::GhostData> parsed = echo::json::FromJson<echo::game::GhostData>(recordText);
    if (!parsed.ok()) return Reject(422, "bad_ghost", "not a ghost record: " + parsed.error().message);
    // Built as the game builds its upload, so a seeded ghost meets exactly the checks of an upload.
    const std::string body = echo::json::ToJson(
        echo::game::UploadPayload::From(parsed.value(), std::string(version), std::string(recordText)));
    return ValidateUpload(body, limits);
}

}  // namespace ghostd
