#pragma once
// Plays a committed input script on a course with the built echorun program, the way bots and
// checks run it, and reads back the log and the preferences file.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/storage/preferences_store.h"
#include "tests/game/game_test_support.h"

namespace echo::game {

/// The largest z among positions (-inf for none).
inline float MaxZ(const std::vector<glm::vec3>& positions) {
    float most = -std::numeric_limits<float>::infinity();
    for (const glm::vec3& p : positions) most = std::max(most, p.z);
    return most;
}

/// The outcome of one headless run.
struct CourseRun {
    int exitCode = -1;
    std::string log;
    std::string prefsText;  // the preferences file as written, byte for byte
    std::unique_ptr<PreferencesStore> prefs;

    /// The text after "exact " on the final-position line ("(0x1p+0, ...)"), or "".
    std::string ExactPosition() const {
        size_t line = log.find("echorun: player final position ");
        if (line == std::string::npos) return "";
        size_t exact = log.find(" exact ", line);
        size_t end = log.find('\n', exact);
        return log.substr(exact + 7, end - exact - 7);
    }
    /// The final position read back from its exact form.
    std::optional<glm::vec3> FinalPosition() const {
        std::string exact = ExactPosition();
        float x = 0, y = 0, z = 0;
        if (exact.empty() || std::sscanf(exact.c_str(), "(%a, %a, %a)", &x, &y, &z) != 3) return std::nullopt;
        return glm::vec3(x, y, z);
    }
    /// Offset of the first occurrence of part at or after from (npos when absent).
    size_t Find(const std::string& part, size_t from = 0) const { return log.find(part, from); }
    int Count(const std::string& part) const {
        int count = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++count;
        return count;
    }
    /// The traced positions ("echorun: t=... player (x, y, z)") logged between offsets from and to.
    std::vector<glm::vec3> Trace(size_t from, size_t to = std::string::npos) const {
        std::vector<glm::vec3> out;
        const std::string mark = "echorun: t=";
        for (size_t at = log.find(mark, from); at < to && at != std::string::npos; at = log.find(mark, at + 1)) {
            size_t open = log.find(" player (", at);
            float x = 0, y = 0, z = 0;
            if (open != std::string::npos && std::sscanf(log.c_str() + open, " player (%f, %f, %f)", &x, &y, &z) == 3)
                out.emplace_back(x, y, z);
        }
        return out;
    }
};

/// The whole text of the file at path ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Plays tests/runs/<script>.input on scene headless with the data folder data (its log goes to
/// data + ".log"); extra arguments are passed on.
inline CourseRun PlayCourse(const std::string& scene, const std::string& script, const std::string& data,
                            const std::vector<std::string>& extra = {}) {
    std::string command = "'" ECHO_BINARY_DIR "/game/main/echorun' --headless --scene '" + scene +
                          "' --input '" ECHO_SOURCE_DIR "/tests/runs/" + script + ".input' --data-dir '" + data + "'";
    for (const std::string& arg : extra) command += " '" + arg + "'";
    command += " >/dev/null 2>'" + data + ".log'";
    int status = std::system(command.c_str());
    CourseRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.log = ReadWholeFile(data + ".log");
    std::string prefsPath = data + "/" + PreferencesStore::kFileName;
    run.prefsText = ReadWholeFile(prefsPath);
    run.prefs = std::make_unique<PreferencesStore>(prefsPath);
    return run;
}

}  // namespace echo::game
