/*
 * Empties a folder depth first while keeping the folder itself. DeleteFolderContents turns away
 * the root and home folders, opens the target and hands the descriptor to EmptyOpenFolder, which
 * calls itself for each subfolder. Entries are reached relative to their open parent, and the
 * first failure ends the whole run with the entries removed so far gone.
 */
#include "platform/storage/folder_wipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

namespace echo {

namespace {

Error Failure(const std::string& path, const char* what) {
    return Error{std::string(what) + " " + path + ": " + std::strerror(errno)};
}

// Empties the folder open as dirFd (which this call closes); path is only for messages.
Result<void> EmptyOpenFolder(int dirFd, const std::string& path) {
    // On success the stream owns dirFd and closedir releases it; on failure the descriptor is
    // still ours to close. Each level of nesting holds one descriptor open.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return Failure(path, "cannot read folder");
    }
    // Names first, then removal: deleting while reading a folder may skip entries.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    Result<void> result;
    for (const std::string& name : names) {
        const std::string childPath = path + "/" + name;
        struct stat info {};
        // Links are examined themselves, not their targets, so a link to a folder goes to the
        // plain unlinkat below and its target stays untouched.
        if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            result = Failure(childPath, "cannot look at");
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes the open fail if the entry has become a link since it was examined.
            const int childFd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                result = Failure(childPath, "cannot open folder");
                break;
            }
            // The callee closes childFd on every path, so it is not closed here.
            if (auto emptied = EmptyOpenFolder(childFd, childPath); !emptied) {
                result = emptied;
                break;
            }
            // This works only on an empty folder, so a file added since the recursive call makes
            // it fail.
            if (unlinkat(dirfd(dir), name.c_str(), AT_REMOVEDIR) != 0) {
                result = Failure(childPath, "cannot remove folder");
                break;
            }
        } else if (unlinkat(dirfd(dir), name.c_str(), 0) != 0) {
            result = Failure(childPath, "cannot remove");
            break;
        }
    }
    // Failures above break rather than return, so the stream is closed on each way out of the
    // loop.
    closedir(dir);
    return result;
}

bool IsHomeFolder(const std::string& folder) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return false;
    std::error_code ec;
    // Compares the actual folders, not their spelling, so a trailing slash or a link to the home
    // folder still matches. A failed comparison counts as no match.
    return std::filesystem::equivalent(folder, home, ec) && !ec;
}

}  // namespace

Result<void> DeleteFolderContents(const std::string& folder) {
    std::error_code ec;
    // "/tmp/.." is refused here as the root when /tmp is a plain folder. A missing folder matches
    // neither and is reported by the open below.
    if (folder.empty() || std::filesystem::equivalent(folder, "/", ec) || IsHomeFolder(folder))
        return Error{"refusing to empty \"" + folder + "\""};
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure(folder, "cannot open folder");
    return EmptyOpenFolder(fd, folder);
}

}  // namespace echo
