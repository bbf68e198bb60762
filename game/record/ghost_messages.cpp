/*
 * Builds the upload message from a finished record and formats moments as UTC text.
 */
#include "game/record/ghost_messages.h"

#include <cstdio>
#include <ctime>

namespace echo::game {

// The samples in moves are not copied as a field; they travel inside fileText, which becomes
// ghost.
UploadPayload UploadPayload::From(const GhostData& record, std::string version, std::string fileText) {
    UploadPayload payload;
    payload.nick = record.nick;
    payload.flag = record.flag;
    payload.mapname = record.mapname;
    payload.mapid = record.mapid;
    payload.type = record.type;
    payload.time = record.time;
    payload.len = record.len;
    payload.distance = record.distance;
    payload.version = std::move(version);
    payload.ghost = std::move(fileText);
    return payload;
}

std::string FormatGhostDate(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count();
    auto seconds = millis / 1000;
    auto rest = millis % 1000;
    // Division truncates toward zero, so moments before 1970 need a borrow: -1 ms gives rest -1
    // and seconds 0, corrected to 999 and -1, which prints as 1969-12-31T23:59:59.999Z.
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[80];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(rest));
    return text;
}

}  // namespace echo::game
