/*
 * Packs an upload as a mark, the length of its JSON fields, those fields, and then the packed
 * record, and reads the same layout back. The record carries no length: it takes all remaining
 * bytes, and UnpackGhost refuses leftovers.
 */
#include "game/record/upload_pack.h"

#include "game/record/ghost_pack.h"
#include "platform/json/record.h"

namespace echo::game {
namespace {

constexpr std::string_view kMark = "EUP1";

}  // namespace

std::optional<std::string> PackUpload(const UploadPayload& payload) {
    auto record = json::FromJson<GhostData>(payload.ghost);
    // Unpacking rebuilds the text from the record, so only text that survives this round trip byte
    // for byte is accepted. The same record with extra spaces parses but is refused.
    if (!record.ok() || json::ToJson(*record) != payload.ghost) return std::nullopt;
    UploadPayload fields = payload;
    fields.ghost.clear();
    const std::string head = json::ToJson(fields);
    std::string out(kMark);
    // Same varint form as in ghost_pack.cpp: a head of 200 bytes gives 0xC8 0x01.
    for (std::size_t size = head.size();; size >>= 7) {
        out += static_cast<char>((size & 0x7f) | (size >= 0x80 ? 0x80 : 0));
        if (size < 0x80) break;
    }
    out += head;
    out += PackGhost(*record);
    return out;
}

std::optional<UploadPayload> UnpackUpload(std::string_view packed, std::size_t maxSamples) {
    if (packed.substr(0, kMark.size()) != kMark) return std::nullopt;
    std::size_t at = kMark.size(), size = 0;
    for (int shift = 0;; shift += 7) {
        // Allows at most five length bytes, at shifts 0 to 28.
        if (at >= packed.size() || shift > 28) return std::nullopt;
        const auto b = static_cast<unsigned char>(packed[at++]);
        size |= static_cast<std::size_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) break;
    }
    if (size > packed.size() - at) return std::nullopt;
    auto fields = json::FromJson<UploadPayload>(packed.substr(at, size));
    if (!fields.ok() || !fields->ghost.empty()) return std::nullopt;
    std::optional<GhostData> record = UnpackGhost(packed.substr(at + size), maxSamples);
    if (!record) return std::nullopt;
    UploadPayload payload = std::move(*fields);
    payload.ghost = json::ToJson(*record);
    return payload;
}

}  // namespace echo::game
