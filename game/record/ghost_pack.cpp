/*
 * Turns a ghost record, or a list of named packed files, into compact bytes and back. The writers
 * append to one string in a fixed order with no field tags, so each unpack function has to read
 * the same fields in the same order as its pack function writes them. Reader holds the position
 * they share, and a read that fails returns false, which the unpack functions turn into nullopt.
 * Samples are stored as differences, and both directions start from the same default sample.
 */
#include "game/record/ghost_pack.h"

#include <cstdint>

namespace echo::game {
namespace {

constexpr std::string_view kMark = "EGP1";
constexpr std::string_view kFilesMark = "EGF1";

// Writes seven bits per byte, lowest group first, with the high bit set on every byte but the
// last. 300 becomes 0xAC 0x02: its low seven bits are 44, with the high bit 0xAC, and 300 >> 7 is
// 2. Zero still takes one byte.
void PutVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

void PutSigned(std::string& out, std::int64_t v) {
    // Folds the sign into the lowest bit so that small negative values stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3. The left shift is done unsigned because large values would overflow a
    // signed one.
    PutVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void PutText(std::string& out, const std::string& text) {
    PutVarint(out, text.size());
    out += text;
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool Varint(std::uint64_t& v) {
        v = 0;
        // Shifts 0 to 63 allow at most ten bytes; a tenth byte that still announces another one
        // makes the read fail.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= bytes_.size()) return false;
            const auto b = static_cast<unsigned char>(bytes_[at_++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Signed(std::int64_t& v) {
        std::uint64_t raw = 0;
        if (!Varint(raw)) return false;
        // Undoes PutSigned: raw 3 gives 1 ^ -1, which is -2.
        v = static_cast<std::int64_t>(raw >> 1) ^ -static_cast<std::int64_t>(raw & 1);
        return true;
    }
    bool Int32(std::int32_t& v) {
        std::int64_t wide = 0;
        if (!Signed(wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
        v = static_cast<std::int32_t>(wide);
        return true;
    }
    bool Text(std::string& text) {
        std::uint64_t size = 0;
        // The size is compared with the bytes left, not added to at_, since a huge size could wrap
        // the sum. at_ is never past the end, so the subtraction cannot wrap.
        if (!Varint(size) || size > bytes_.size() - at_) return false;
        text.assign(bytes_.substr(at_, size));
        at_ += size;
        return true;
    }
    // Looks at the start of the bytes and sets the position outright, so it has to be the first
    // read.
    bool Mark(std::string_view mark = kMark) {
        if (bytes_.substr(0, mark.size()) != mark) return false;
        at_ = mark.size();
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string PackGhost(const GhostData& record) {
    std::string out(kMark);
    for (const std::string* text : {&record.nick, &record.mapname, &record.mapid, &record.flag, &record.type}) {
        PutText(out, *text);
    }
    PutSigned(out, record.time);
    PutSigned(out, record.len);
    PutSigned(out, record.distance);
    PutVarint(out, record.moves.size());
    // Starts at all zeros, so the first sample is stored as its own values.
    GhostPos last;
    for (const GhostPos& p : record.moves) {
        // Widened first, because the difference of two 32-bit values may need 33 bits.
        PutSigned(out, static_cast<std::int64_t>(p.x) - last.x);
        PutSigned(out, static_cast<std::int64_t>(p.y) - last.y);
        PutSigned(out, static_cast<std::int64_t>(p.z) - last.z);
        PutSigned(out, static_cast<std::int64_t>(p.ry) - last.ry);
        PutSigned(out, static_cast<std::int64_t>(p.rw) - last.rw);
        last = p;
    }
    PutVarint(out, record.splits.size());
    for (std::int32_t split : record.splits) PutSigned(out, split);
    return out;
}

std::optional<GhostData> UnpackGhost(std::string_view packed, std::size_t maxSamples) {
    Reader r(packed);
    GhostData record;
    if (!r.Mark()) return std::nullopt;
    for (std::string* text : {&record.nick, &record.mapname, &record.mapid, &record.flag, &record.type}) {
        if (!r.Text(*text)) return std::nullopt;
    }
    std::uint64_t count = 0;
    // The count is checked before the reserve below, so damaged bytes cannot ask for a huge
    // allocation.
    if (!r.Int32(record.time) || !r.Int32(record.len) || !r.Int32(record.distance) || !r.Varint(count) ||
        count > maxSamples) {
        return std::nullopt;
    }
    record.moves.reserve(static_cast<std::size_t>(count));
    GhostPos last;
    for (std::uint64_t i = 0; i < count; ++i) {
        GhostPos p;
        std::int32_t* fields[] = {&p.x, &p.y, &p.z, &p.ry, &p.rw};
        const std::int32_t before[] = {last.x, last.y, last.z, last.ry, last.rw};
        for (int k = 0; k < 5; ++k) {
            std::int64_t delta = 0;
            if (!r.Signed(delta)) return std::nullopt;
            const std::int64_t value = before[k] + delta;
            if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
            *fields[k] = static_cast<std::int32_t>(value);
        }
        record.moves.push_back(p);
        last = p;
    }
    std::uint64_t splits = 0;
    if (!r.Varint(splits) || splits > maxSamples) return std::nullopt;
    for (std::uint64_t i = 0; i < splits; ++i) {
        std::int32_t split = 0;
        if (!r.Int32(split)) return std::nullopt;
        record.splits.push_back(split);
    }
    if (!r.AtEnd()) return std::nullopt;
    return record;
}

std::string PackGhostFiles(const std::vector<PackedGhostFile>& files) {
    std::string out(kFilesMark);
    PutVarint(out, files.size());
    for (const PackedGhostFile& file : files) {
        PutText(out, file.name);
        // The packed bytes go in as they are, and UnpackGhostFiles does not look inside them
        // either; each file still has to go through UnpackGhost.
        PutText(out, file.packed);
    }
    return out;
}

std::optional<std::vector<PackedGhostFile>> UnpackGhostFiles(std::string_view bytes, std::size_t maxFiles) {
    Reader r(bytes);
    std::uint64_t count = 0;
    if (!r.Mark(kFilesMark) || !r.Varint(count) || count > maxFiles) return std::nullopt;
    // Creates every entry up front, which is bounded only because count was checked against
    // maxFiles first.
    std::vector<PackedGhostFile> files(static_cast<std::size_t>(count));
    for (PackedGhostFile& file : files) {
        if (!r.Text(file.name) || !r.Text(file.packed)) return std::nullopt;
    }
    if (!r.AtEnd()) return std::nullopt;
    return files;
}

}  // namespace echo::game
