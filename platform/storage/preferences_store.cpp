/*
 * Keeps the game's key-value preferences in memory and mirrors them to one JSON file. Load runs in
 * the constructor that takes a path: it reads the whole file, passes it to Decode, and takes over
 * the values only if every entry is good; otherwise MoveAside renames the file out of the way.
 * Setters only change the map and raise dirty_, which Flush and the destructor use to decide
 * whether Save has work. Save turns the map into text through Encode, whose output Decode must be
 * able to read back. The current store is a plain global pointer with no lock and no ownership.
 */
#include "platform/storage/preferences_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/base/atomic_file.h"
#include "platform/base/bit_cast.h"
#include "platform/base/log.h"
#include "platform/json/value.h"
#include "platform/storage/app_folders.h"

namespace echo {
namespace {

// File layout (version 1):
// {"format":"echorun-preferences","version":1,"values":[
//    {"key":"gamewin","int":3},
//    {"key":"Best_Level1","float":12.5,"bits":"41480000"},
//    {"key":"PlayerNick","text":"Player48213"}]}
// A float is read back from "bits" so it round-trips exactly; "float" is for people reading the
// file. Keys or texts that are not valid UTF-8 are written as "keyHex" / "textHex" instead.
constexpr const char* kFormatName = "echorun-preferences";
// Decode accepts exactly this number. Raising it without teaching Decode the older layout would
// make each existing file count as corrupt and get moved aside at the next start.
constexpr int64_t kFormatVersion = 1;

// Null means that Current() falls back to its built-in store. The pointed-to store belongs to
// someone else, so its destructor clears this pointer.
PreferencesStore* g_current = nullptr;

// Decides whether a key or text can go into the JSON as it is or needs the hex form. The lead byte
// gives the number of continuation bytes, and each of those adds six bits to cp. For example C3 A9
// starts with cp = 3 and ends as (3 << 6) | 0x29 = 0xE9. An empty string is valid.
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so it must lie inside the string. A
        // lone C3 at the end is refused here, before the loop below could read past it.
        if (i + extra >= s.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Two lowercase digits per byte, high half first. The cast to unsigned keeps bytes from 0x80 up
// from becoming negative indexes into digits.
std::string ToHex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Takes both letter cases although ToHex writes lowercase, so a file edited by hand still loads.
// The -1 marks a character that is no hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Inverse of ToHex. An empty input gives an empty output and succeeds. After a false return out
// may hold the bytes decoded so far, so callers must not use it.
bool FromHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    return true;
}

// Writes the float's raw 32 bits with leading zeros, so the text is always the 8 digits that
// ParseBits demands: 12.5 gives 41480000 and 0.0 gives 00000000. The buffer has one more char for
// the terminator.
std::string BitsText(float value) {
    const uint32_t bits = echo::BitCast<uint32_t>(value);
    char text[9];
    std::snprintf(text, sizeof text, "%08x", bits);
    return text;
}

// Shifts in four bits per digit. The fixed length of 8 fills the 32 bits exactly, so no digit is
// lost off the top. out is written only on success.
bool ParseBits(std::string_view text, float& out) {
    if (text.size() != 8) return false;
    uint32_t bits = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        bits = (bits << 4) | static_cast<uint32_t>(d);
    }
    out = echo::BitCast<float>(bits);
    return true;
}

std::string ErrnoText(int err) {
    return std::strerror(err);
}

// Has a resolution of one second, so two calls can return the same text; MoveAside adds a counter
// for that case.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// Entries come out in the map's key order, so the same values always give the same sequence of
// entries. Each entry has one key field and the fields of one kind of value, and Decode tells the
// kinds apart by those field names.
json::Value Encode(const std::map<std::string, std::variant<int32_t, float, std::string>, std::less<>>& values) {
    json::Value list = json::Value::Array();
    for (const auto& [key, value] : values) {
        json::Value entry = json::Value::Object();
        if (IsValidUtf8(key)) {
            entry.Set("key", json::Value(key));
        } else {
            entry.Set("keyHex", json::Value(ToHex(key)));
        }
        if (const auto* i = std::get_if<int32_t>(&value)) {
            entry.Set("int", json::Value(static_cast<int64_t>(*i)));
        } else if (const auto* f = std::get_if<float>(&value)) {
            // JSON has no notation for NaN or infinity, so these get a default-constructed Value
            // here. Nothing is lost, because Decode never looks at "float" and takes the number
            // from "bits".
            entry.Set("float", std::isfinite(*f) ? json::Value(static_cast<double>(*f)) : json::Value());
            entry.Set("bits", json::Value(BitsText(*f)));
        } else {
            const auto& s = std::get<std::string>(value);
            if (IsValidUtf8(s)) {
                entry.Set("text", json::Value(s));
            } else {
                entry.Set("textHex", json::Value(ToHex(s)));
            }
        }
        list.Push(std::move(entry));
    }
    json::Value root = json::Value::Object();
    root.Set("format", json::Value(kFormatName));
    root.Set("version", json::Value(kFormatVersion));
    root.Set("values", std::move(list));
    return root;
}

// Reads one text field given as plain UTF-8 (plainName) or as hex (hexName).
bool DecodeText(const json::Value& entry, const char* plainName, const char* hexName, std::string& out) {
    // The plain field wins when both are there. If it is present but not a string the entry fails,
    // without a try at the hex field.
    if (const json::Value* plain = entry.Find(plainName)) {
        if (!plain->IsString()) return false;
        out = plain->AsString();
        return true;
    }
    if (const json::Value* hex = entry.Find(hexName)) {
        return hex->IsString() && FromHex(hex->AsString(), out);
    }
    return false;
}

// All or nothing: the first bad entry rejects the whole file, and the error names its zero-based
// position. This keeps a half-read set of values from being saved later over the complete file.
Result<std::map<std::string, std::variant<int32_t, float, std::string>, std::less<>>> Decode(std::string_view text) {
    auto parsed = json::Parse(text);
    if (!parsed.ok()) return Error{parsed.error().message};
    const json::Value& root = parsed.value();
    if (!root.IsObject()) return Error{"not a JSON object"};
    const json::Value* format = root.Find("format");
    if (!format || !format->IsString() || format->AsString() != kFormatName) {
        return Error{"missing or unknown \"format\""};
    }
    const json::Value* version = root.Find("version");
    if (!version || !version->IsInteger() || version->AsInt64() != kFormatVersion) {
        return Error{"unsupported \"version\""};
    }
    const json::Value* list = root.Find("values");
    if (!list || !list->IsArray()) return Error{"\"values\" is not an array"};
    std::map<std::string, std::variant<int32_t, float, std::string>, std::less<>> values;
    for (size_t n = 0; n < list->Size(); ++n) {
        const json::Value& entry = (*list)[n];
        const std::string where = "value " + std::to_string(n);
        if (!entry.IsObject()) return Error{where + " is not an object"};
        std::string key;
        if (!DecodeText(entry, "key", "keyHex", key)) return Error{where + " has no valid key"};
        // The check runs on the decoded key, so "key":"a" and "keyHex":"61" count as the same key.
        // Without it emplace would silently keep the first value and drop the second.
        if (values.count(key) != 0) return Error{where + ": key \"" + key + "\" stands twice"};
        if (const json::Value* i = entry.Find("int")) {
            // The range is tested on the 64-bit value before the cast below narrows it; 2147483648
            // is refused, not wrapped to a negative number.
            if (!i->IsInteger() || i->AsInt64() < INT32_MIN || i->AsInt64() > INT32_MAX) {
                return Error{where + ": \"int\" is not a 32-bit integer"};
            }
            // The kind is chosen by the first field found, in the order int, bits, text. An entry
            // with only "float" therefore ends in the text branch and is refused.
            values.emplace(std::move(key), static_cast<int32_t>(i->AsInt64()));
        } else if (const json::Value* bits = entry.Find("bits")) {
            float f = 0.0f;
            if (!bits->IsString() || !ParseBits(bits->AsString(), f)) {
                return Error{where + ": \"bits\" is not 8 hex digits"};
            }
            values.emplace(std::move(key), f);
        } else {
            std::string s;
            if (!DecodeText(entry, "text", "textHex", s)) return Error{where + " has no valid value"};
            values.emplace(std::move(key), std::move(s));
        }
    }
    return values;
}

}  // namespace

PreferencesStore::PreferencesStore() = default;

PreferencesStore::PreferencesStore(std::string filePath) : filePath_(std::move(filePath)) {
    Load();
}

// The global pointer is cleared first, so Current() can't hand out a store that is going away.
// Flush's result can be dropped because Save has already logged a failure.
PreferencesStore::~PreferencesStore() {
    if (g_current == this) g_current = nullptr;
    (void)Flush();
}

// A path comes back even when the folder can't be created. If the folder is missing, opening that
// path fails with ENOENT, which Load treats as a fresh installation.
std::string PreferencesStore::DefaultFilePath() {
    auto folder = AppFolders::Current().EnsurePersistentDataPath();
    if (!folder.ok()) {
        LogError("preferences: " + folder.error().message);
        return AppFolders::Current().PersistentDataPath() + "/" + kFileName;
    }
    return folder.value() + "/" + kFileName;
}

PreferencesStore& PreferencesStore::Current() {
    static PreferencesStore memoryStore;
    return g_current ? *g_current : memoryStore;
}

void PreferencesStore::SetCurrent(PreferencesStore* store) {
    g_current = store;
}

bool PreferencesStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Kinds are never converted: after SetFloat("x", 3.0f), GetInt("x", 7) returns 7. The other
// getters work the same way.
int32_t PreferencesStore::GetInt(std::string_view key, int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

float PreferencesStore::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PreferencesStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

// The store becomes dirty even when the new value equals the old one, so the next Flush writes the
// file again.
void PreferencesStore::SetInt(std::string_view key, int32_t value) {
    values_.insert_or_assign(std::string(key), StoredValue(value));
    dirty_ = true;
}

void PreferencesStore::SetFloat(std::string_view key, float value) {
    values_.insert_or_assign(std::string(key), StoredValue(value));
    dirty_ = true;
}

void PreferencesStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), StoredValue(std::string(value)));
    dirty_ = true;
}

void PreferencesStore::DeleteAll() {
    values_.clear();
    dirty_ = true;
}

Result<void> PreferencesStore::Flush() {
    if (!dirty_) return Ok();
    return Save();
}

Result<void> PreferencesStore::Save() {
    // With no file there is nothing to write, but the flag is still cleared so that
    // HasUnsavedChanges() reports the same as after a real save.
    if (filePath_.empty()) {
        dirty_ = false;
        return Ok();
    }
    auto fail = [&](const std::string& what) -> Result<void> {
        const std::string message = "preferences: cannot save " + filePath_ + ": " + what;
        LogError(message);
        return Error{message};
    };
    // Tested before anything is written, since replacing the file would destroy the only copy of
    // the player's old data. dirty_ stays true, so each later Flush tries again and reports the
    // error again.
    if (keepOffFile_) return fail("the unreadable file there could not be moved aside");

    const std::string text = json::Write(Encode(values_), true) + "\n";
    // A complete new file replaces the old one in one step: readers see the old file or the new,
    // never a mix, and the new one survives a power cut once Save returns.
    if (Result<void> written = WriteFileAtomically(filePath_, text); !written.ok())
        return fail(written.error().message);
    // Reached only after the write succeeded. Clearing the flag earlier would make a failed save
    // look done, and Flush would not retry it.
    dirty_ = false;
    return Ok();
}

void PreferencesStore::Load() {
    const int fd = ::open(filePath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;  // a fresh installation: every key absent
        MoveAside("cannot open: " + ErrnoText(errno));
        return;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        // One read may return less than the buffer holds, so the loop runs until a read returns 0.
        // A signal (EINTR) only repeats the read.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may set errno itself and so hide the real reason.
            const int err = errno;
            ::close(fd);
            MoveAside("cannot read: " + ErrnoText(err));
            return;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    auto decoded = Decode(text);
    if (!decoded.ok()) {
        MoveAside("corrupt: " + decoded.error().message);
        return;
    }
    values_ = std::move(decoded.value());
    dirty_ = false;
}

// Leaves the store empty and not dirty, so closing the game without a change doesn't write an
// empty file. The next setter marks it dirty as usual.
void PreferencesStore::MoveAside(const std::string& reason) {
    values_.clear();
    dirty_ = false;
    const std::string base = filePath_ + ".corrupt-" + UtcStamp();
    std::string aside = base;
    std::error_code ec;
    // rename replaces an existing target without asking, so a free name is searched first: base,
    // then base-2, base-3 and so on. symlink_status doesn't follow links, so even a dangling link
    // counts as a taken name.
    for (int n = 2; std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found; ++n) {
        aside = base + "-" + std::to_string(n);
    }
    const bool moved = ::rename(filePath_.c_str(), aside.c_str()) == 0;
    // Read straight after rename, before building the log text can change errno. It has meaning
    // only when moved is false.
    const int err = errno;
    if (moved) {
        LogError("preferences: " + filePath_ + " " + reason + "; kept as " + aside +
                 ", starting with empty preferences");
    } else {
        // Nothing resets this flag, so the store can't save for the rest of its life, not even
        // after DeleteAll.
        keepOffFile_ = true;
        LogError("preferences: " + filePath_ + " " + reason + "; could not move it aside (" + ErrnoText(err) +
                 "), starting with empty preferences and leaving the file alone");
    }
}

// previous_ is taken in the initializer list, before the body replaces g_current. Nested scopes
// must end in reverse order, and the previous store must still exist when its scope is restored.
ScopedCurrentPreferences::ScopedCurrentPreferences(PreferencesStore& store) : previous_(g_current) {
    PreferencesStore::SetCurrent(&store);
}

ScopedCurrentPreferences::~ScopedCurrentPreferences() {
    PreferencesStore::SetCurrent(previous_);
}

}  // namespace echo
