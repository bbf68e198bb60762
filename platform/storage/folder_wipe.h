#pragma once
// Emptying a folder without ever leaving it: symbolic links inside are removed as links and never
// followed, so nothing outside the folder is touched.

#include <string>

#include "platform/base/result.h"

namespace echo {

/// Deletes everything inside folder (files, links, subfolders with their contents); the folder
/// itself stays. Every step works relative to an open handle of the folder it is in and refuses to
/// follow a link, so a link (or a subfolder swapped for one meanwhile) pointing elsewhere is only
/// unlinked. Stops at the first entry that cannot be removed and returns an error naming it; an
/// empty path, "/" and the home folder are refused outright.
Result<void> DeleteFolderContents(const std::string& folder);

}  // namespace echo
