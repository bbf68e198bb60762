/*
 * Builds the path of a level's record file and moves the record between disk and memory, either as
 * raw text or as parsed GhostData. Read and Write sit on top of ReadText and WriteText, so both
 * forms share the same file handling. File and parse failures come back as an Error that names the
 * path. The map id is checked only in PathFor; the functions that take a path use it as given.
 */
#include "game/record/ghost_record_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/json/record.h"

namespace echo::game {
namespace {

// err arrives as a number read at the call, so building the message cannot change it.
Error FileError(std::string_view what, const std::string& path, int err) {
    return Error{std::string(what) + " " + path + ": " + std::strerror(err)};
}

}  // namespace

std::string GhostRecordFile::FolderFor(std::string_view dataPath) {
    return std::string(dataPath) + "/ghost_records/";
}

// Two dots in a row are refused anywhere, so "a..b" fails like "../a", while "level.1" passes.
bool GhostRecordFile::IsSafeMapId(std::string_view mapid) {
    if (mapid.empty()) return false;
    if (mapid.find('/') != std::string_view::npos) return false;
    if (mapid.find('\\') != std::string_view::npos) return false;
    if (mapid.find('\0') != std::string_view::npos) return false;
    if (mapid.find("..") != std::string_view::npos) return false;
    return true;
}

Result<std::string> GhostRecordFile::PathFor(std::string_view dataPath, std::string_view mapid) {
    if (!IsSafeMapId(mapid)) {
        return Error{"ghost record: map id \"" + std::string(mapid) + "\" cannot name a record file"};
    }
    return FolderFor(dataPath) + std::string(mapid) + ".json";
}

Result<void> GhostRecordFile::EnsureFolder(std::string_view dataPath) {
    std::error_code ec;
    std::string folder = FolderFor(dataPath);
    // A folder that already exists is not an error here, so repeated calls succeed.
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error{"ghost record: cannot create " + folder + ": " + ec.message()};
    return Ok();
}

Result<std::string> GhostRecordFile::ReadText(const std::string& path) {
    // Binary mode keeps line endings untranslated, so the text matches the stored bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) return FileError("ghost record: cannot open", path, errno);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return FileError("ghost record: cannot read", path, errno);
    return std::move(text).str();
}

Result<void> GhostRecordFile::WriteText(const std::string& path, std::string_view text) {
    std::filesystem::path target(path);
    std::error_code ec;
    // The outcome is not checked here: if the folder is still missing, the write below fails and
    // reports it. A bare file name has no parent and skips this step.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // A temporary name unique to this process and call, so two writers never share one.
    AtomicWriteOptions options;
    options.uniqueTemporary = true;
    if (Result<void> written = WriteFileAtomically(path, text, options); !written.ok())
        return Error{"ghost record: cannot write " + path + ": " + written.error().message};
    return Ok();
}

Result<GhostData> GhostRecordFile::Read(const std::string& path) {
    Result<std::string> text = ReadText(path);
    if (!text.ok()) return text.error();
    std::string_view body = *text;
    // Only the view moves past the mark; text keeps the bytes and has to outlive body.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    Result<GhostData> record = json::FromJson<GhostData>(body);
    if (!record.ok()) return Error{"ghost record " + path + ": " + record.error().message};
    return record;
}

Result<void> GhostRecordFile::Write(const std::string& path, const GhostData& record) {
    return WriteText(path, json::ToJson(record));
}

}  // namespace echo::game
