/*
 * Keeps undelivered request bodies on disk, with all state in the folder itself: each call lists
 * it afresh, so entries outlast the process. Adding checks the id, creates the folder, drops any
 * earlier file of that run, writes the new one and then trims. The file name alone carries both
 * age and run id, so sorting and matching never open a file.
 */
#include "game/ghost/upload_outbox.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/log.h"

namespace echo::game {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".json";

// "<20-digit microseconds>_<run id>.json": names sort in the order they were kept.
std::string FileName(std::string_view runId) {
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string stamp = std::to_string(micros < 0 ? 0 : micros);
    // Text order matches number order only at equal width: a 16-digit count gets four leading
    // zeros.
    if (stamp.size() < 20) stamp.insert(0, 20 - stamp.size(), '0');
    return stamp + "_" + std::string(runId) + std::string(kSuffix);
}

// The run id part of a kept file's name, or "" for a name the outbox did not make.
std::string RunIdOf(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto bar = name.find('_');
    // The suffix holds no underscore, so the bar found lies before it and the length below cannot
    // wrap: a 58-character name with its bar at 20 gives 58 - 5 - 20 - 1 = 32.
    if (bar == std::string::npos || name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return {};
    return name.substr(bar + 1, name.size() - kSuffix.size() - bar - 1);
}

}  // namespace

UploadOutbox::UploadOutbox(std::string_view dataPath) : folder_(std::string(dataPath) + "/ghost_records/outbox/") {}

std::string UploadOutbox::NewRunId() {
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (int word = 0; word < 8; ++word) {
        // Four digits come from the low 16 bits of each draw, so eight draws fill the 32.
        std::uint32_t bits = source();
        for (int nibble = 0; nibble < 4; ++nibble, bits >>= 4) id.push_back(kHex[bits & 0xF]);
    }
    return id;
}

bool UploadOutbox::IsRunId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<void> UploadOutbox::Add(std::string_view runId, std::string_view body) {
    // The id names the file: only the form we draw may reach the file system.
    if (!IsRunId(runId)) return Error{"outbox: \"" + std::string(runId) + "\" is not a run id"};
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return Error{"outbox: cannot create " + folder_ + ": " + ec.message()};
    // Files() returns a finished list, so removing files does not disturb the loop.
    for (const std::string& kept : Files()) {
        if (RunIdOf(kept) == runId) Remove(kept);
    }
    const std::string path = folder_ + FileName(runId);
    if (Result<void> written = WriteFileAtomically(path, body); !written.ok())
        return Error{"outbox: cannot write " + path + ": " + written.error().message};
    Trim();
    return Ok();
}

std::vector<std::string> UploadOutbox::Files() const {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that does not exist yet sets ec, and the list comes back empty.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec) && !RunIdOf(it->path()).empty()) out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void UploadOutbox::Remove(const std::string& path) const {
    std::error_code ec;
    // A file already gone sets no error, so it is not logged.
    fs::remove(path, ec);
    if (ec) LogWarning("outbox: cannot remove " + path + ": " + ec.message());
}

void UploadOutbox::Trim() const {
    std::vector<std::string> files = Files();
    std::vector<std::uintmax_t> sizes;
    std::uintmax_t total = 0;
    for (const std::string& file : files) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        // An unreadable size counts as 0, which keeps sizes in step with files.
        sizes.push_back(ec ? 0 : size);
        total += sizes.back();
    }
    std::size_t count = files.size();
    // Stopping before the last index spares the newest file, even when it alone exceeds kMaxBytes.
    for (std::size_t i = 0; i + 1 < files.size() && (count > kMaxFiles || total > kMaxBytes); ++i) {
        LogWarning("outbox full (20 runs or 5 MB): dropped the oldest run " + fs::path(files[i]).filename().string());
        Remove(files[i]);
        --count;
        total -= sizes[i];
    }
}

}  // namespace echo::game
