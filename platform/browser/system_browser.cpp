#include "platform/browser/system_browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/base/log.h"

extern char** environ;

namespace echo {
namespace {

BrowserLauncher& CurrentLauncher() {
    static BrowserLauncher launcher;
    return launcher;
}

// Lowercases only text, so prefix must already be lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Long or odd addresses are cut for the log line so outside text cannot flood it.
std::string LoggableAddress(std::string_view url) {
    std::string out;
    for (char c : url.substr(0, 120)) {
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    if (url.size() > 120) out += "...";
    return out;
}

}  // namespace

bool IsBrowserAddress(std::string_view url) {
    std::string_view rest;
    if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/') return false;
    for (char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

#ifdef __EMSCRIPTEN__
// In a page the system browser is the page's own: xdg-open's address opens in a new tab, apart
// from the game (no opener).
EM_JS(void, OpenBrowserTab, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.size() != 2 || argv[0] != "xdg-open") return false;
    OpenBrowserTab(argv[1].c_str());
    return true;
}
#else
bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // The browser gets no input from us and none of the game's files or sockets.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        LogWarning("OpenInSystemBrowser: could not start " + argv[0] + ": " + std::strerror(error));
        return false;
    }
    // xdg-open hands the address to the browser and exits; a waiter thread collects it so the
    // frame never waits and no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}
#endif

bool OpenInSystemBrowser(std::string_view url) {
    if (!IsBrowserAddress(url)) {
        LogWarning("OpenInSystemBrowser: refused address (only http:// and https://): " + LoggableAddress(url));
        return false;
    }
    const std::vector<std::string> argv{"xdg-open", std::string(url)};
    // An empty function means no replacement is set, which selects SpawnDetached.
    const BrowserLauncher& launcher = CurrentLauncher();
    return launcher ? launcher(argv) : SpawnDetached(argv);
}

BrowserLauncher SetBrowserLauncher(BrowserLauncher launcher) {
    // Handing back the old launcher lets a caller restore it afterwards.
    BrowserLauncher previous = std::move(CurrentLauncher());
    CurrentLauncher() = std::move(launcher);
    return previous;
}

}  // namespace echo
