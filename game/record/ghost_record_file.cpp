#include "game/record/ghost_record_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/json/record.h"

namespace echo::game {
namespace {

Error FileError(std::string_view what, const std::string& path, int err) {
    return Error{std::string(what) + " " + path + ": " + std::strerror(err)};
}

// Writes all of text to fd, retrying short writes.
bool WriteAll(int fd, std::string_view text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string GhostRecordFile::FolderFor(std::string_view dataPath) {
    return std::string(dataPath) + "/ghost_records/";
}

bool GhostRecordFile::IsSafeMapId(std::string_view mapid) {
    if (mapid.empty())
        return false;
    if (mapid.find('/') != std::string_view::npos)
        return false;
    if (mapid.find('\\') != std::string_view::npos)
        return false;
    if (mapid.find('\0') != std::string_view::npos)
        return false;
    if (mapid.find("..") != std::string_view::npos)
        return false;
    return true;
}

Result<std::string> GhostRecordFile::PathFor(std::string_view dataPath, std::string_view mapid) {
    if (!IsSafeMapId(mapid)) {
        return Error{"ghost record: map id \"" + std::string(mapid) +
                     "\" cannot name a record file"};
    }
    return FolderFor(dataPath) + std::string(mapid) + ".json";
}

Result<void> GhostRecordFile::EnsureFolder(std::string_view dataPath) {
    std::error_code ec;
    std::string folder = FolderFor(dataPath);
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Error{"ghost record: cannot create " + folder + ": " + ec.message()};
    return Ok();
}

Result<std::string> GhostRecordFile::ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return FileError("ghost record: cannot open", path, errno);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return FileError("ghost record: cannot read", path, errno);
    return std::move(text).str();
}

Result<void> GhostRecordFile::WriteText(const std::string& path, std::string_view text) {
    std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // A temporary name unique to this process and call, so two writers never share one.
    static std::atomic<unsigned> counter{0};
    std::string temp =
        path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return FileError("ghost record: cannot create", temp, errno);
    bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int err = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        err = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        return FileError("ghost record: cannot write", temp, err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return FileError("ghost record: cannot replace", path, err);
    }
    return Ok();
}

Result<GhostData> GhostRecordFile::Read(const std::string& path) {
    Result<std::string> text = ReadText(path);
    if (!text.ok())
        return text.error();
    std::string_view body = *text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    Result<GhostData> record = json::FromJson<GhostData>(body);
    if (!record.ok())
        return Error{"ghost record " + path + ": " + record.error().message};
    return record;
}

Result<void> GhostRecordFile::Write(const std::string& path, const GhostData& record) {
    return WriteText(path, json::ToJson(record));
}

}  // namespace echo::game
