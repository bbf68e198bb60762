#pragma once
// One way to replace a file so that a crash or a power cut leaves the old file or the new, never a
// mix: write a temporary file beside it, fsync it, rename it over the target, fsync the folder.

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace echo {

/// How WriteFileAtomically creates the file.
struct AtomicWriteOptions {
    /// Permission bits of the new file (the process umask applies unless exactMode is set).
    mode_t mode = 0644;
    /// Sets mode exactly, whatever the umask (a certificate readable by all, a key by its owner only).
    bool exactMode = false;
    /// Names the temporary "<path>.tmp.<pid>.<n>" instead of "<path>.tmp", for writers that may
    /// replace the same file from two threads at once.
    bool uniqueTemporary = false;
};

/// Replaces (or creates) the file at path with bytes: written to a temporary file in the same
/// folder, synced, renamed over path, and the folder synced so the new name survives a power cut.
/// The folder must exist. On failure path is untouched, the temporary is removed, and the error
/// names the step and the file ("fsync /data/preferences.json.tmp: No space left on device").
Result<void> WriteFileAtomically(const std::string& path, std::string_view bytes,
                                 const AtomicWriteOptions& options = {});

}  // namespace echo
