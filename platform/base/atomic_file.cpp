/*
 * Replaces a file's contents in four steps, each of which must succeed before the next begins:
 * fill a temporary file, sync it, rename it over the target, sync the folder. Each helper turns a
 * failed system call into an error through StepError, and WriteFileAtomically removes the
 * temporary when filling or renaming it fails.
 */
#include "platform/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace echo {
namespace {

// Takes err as an argument because cleanup calls made before the message is built may overwrite
// errno.
Error StepError(const std::string& step, const std::string& file, int err) {
    return Error{step + " " + file + ": " + std::strerror(err)};
}

// Writes all of bytes to fd, retrying short writes and interrupted calls.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 also counts as failure, since retrying without progress could loop
        // forever.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Appending to path keeps the temporary in the target's folder, as rename can't cross file
// systems. The process id separates processes and the atomic counter separates threads.
std::string TemporaryPathFor(const std::string& path, bool unique) {
    if (!unique) return path + ".tmp";
    static std::atomic<unsigned> counter{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

// "a.json" gives ".", "/a.json" gives "/" and "/data/a.json" gives "/data".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes, syncs and closes the temporary file; on failure the caller removes it.
Result<void> WriteTemporary(const std::string& temp, std::string_view bytes, const AtomicWriteOptions& options) {
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (options.uniqueTemporary ? O_EXCL : 0);
    const int fd = ::open(temp.c_str(), flags, options.mode);
    if (fd < 0) return StepError("open", temp, errno);
    const char* failed = nullptr;
    if (options.exactMode && ::fchmod(fd, options.mode) != 0)
        failed = "chmod";
    else if (!WriteAll(fd, bytes))
        failed = "write";
    else if (::fsync(fd) != 0)
        failed = "fsync";
    // Saved before close, which may set errno itself.
    const int err = errno;
    if (::close(fd) != 0 && !failed) return StepError("close", temp, errno);
    if (failed) return StepError(failed, temp, err);
    return Ok();
}

Result<void> SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StepError("open folder", folder, errno);
    const bool synced = ::fsync(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!synced) return StepError("fsync folder", folder, err);
    return Ok();
}

}  // namespace

Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes, const AtomicWriteOptions& options) {
    const std::string temp = TemporaryPathFor(path, options.uniqueTemporary);
    if (Result<void> written = WriteTemporary(temp, bytes, options); !written.ok()) {
        ::unlink(temp.c_str());
        return written;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return StepError("rename", temp, err);
    }
    // Comes after the rename, because syncing the folder earlier would not cover the new name.
    return SyncFolder(FolderOf(path));
}

}  // namespace echo
