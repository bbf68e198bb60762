#pragma once
// What ghostd checks about its surroundings before it serves: the database file it is given, the
// permissions of its key files and the descriptors it may open.

#include <string>

#include "platform/base/result.h"

namespace ghostd {

/// An error when path exists but is empty or is not a SQLite database, unless init is set (then
/// an empty file becomes a new store); a missing file is fine (the store creates it).
echo::Result<void> CheckSqliteFile(const std::string& path, bool init);

/// A warning text when the key file at path can be read or written by its group or others; ""
/// when it cannot (or does not exist).
std::string KeyFileWarning(const std::string& path);

/// Raises the soft limit of open descriptors to the hard one; returns the soft limit now in force.
long RaiseDescriptorLimit();

}  // namespace ghostd
