#pragma once
// Opens web addresses in the desktop's browser through xdg-open, started without a shell.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace echo {

/// Starts a program from an argument vector (argv[0] is looked up in PATH) without waiting for it;
/// false when it could not be started.
using BrowserLauncher = std::function<bool(const std::vector<std::string>& argv)>;

/// True for an http:// or https:// address (scheme in any case) with a host and no spaces or
/// control characters.
bool IsBrowserAddress(std::string_view url);

/// Opens url in the system browser without waiting; false (one log line) for anything but an
/// http:// or https:// address, or when the browser could not be started.
bool OpenInSystemBrowser(std::string_view url);

/// Replaces the launcher OpenInSystemBrowser uses (tests); an empty one restores the real
/// launcher. Returns the previous launcher. Main thread only.
BrowserLauncher SetBrowserLauncher(BrowserLauncher launcher);

/// The real launcher: posix_spawnp with the argument vector, the child reaped by a detached
/// waiter so no zombie is left and the caller never blocks.
bool SpawnDetached(const std::vector<std::string>& argv);

}  // namespace echo
