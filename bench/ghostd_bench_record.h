#pragma once
// Ghost records for the ghostd benchmarks: the JSON a finished run writes, about 30 KB for a
// minute-long run, made from a serial so that every ghost differs.

#include <random>
#include <string>

#include "server/store/ghost_store.h"

namespace ghostd::bench {

/// A record text of `samples` moves on level mapid.
inline std::string RecordText(const std::string& mapid, const std::string& nick, const std::string& type, int samples,
                              unsigned serial) {
    std::mt19937 rng(serial);
    std::string text = "{\"nick\":\"" + nick + "\",\"mapname\":\"" + mapid + "\",\"mapid\":\"" + mapid +
                       "\",\"flag\":\"tr\",\"time\":0,\"len\":" + std::to_string(samples) +
                       ",\"distance\":12345,\"type\":\"" + type + "\",\"moves\":[";
    int x = 0, y = 1000, z = 0;
    for (int i = 0; i < samples; ++i) {
        x += static_cast<int>(rng() % 900);
        y += static_cast<int>(rng() % 200) - 100;
        z += static_cast<int>(rng() % 300) - 150;
        int ry = static_cast<int>(rng() % 2000) - 1000;
        int rw = static_cast<int>(rng() % 1000);
        text += (i ? ",{\"x\":" : "{\"x\":") + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                ",\"z\":" + std::to_string(z) + ",\"ry\":" + std::to_string(ry) + ",\"rw\":" + std::to_string(rw) + "}";
    }
    return text + "]}";
}

/// An upload of that record, as the HTTP layer hands it to the store.
inline NewGhost BenchGhost(const std::string& mapid, const std::string& nick, const std::string& type, int samples,
                           unsigned serial) {
    NewGhost g;
    g.mapid = mapid;
    g.mapname = mapid;
    g.nick = nick;
    g.flag = "tr";
    g.type = type;
    g.time = 0;
    g.len = samples;
    g.distance = 12345;
    g.version = "0.1.0";
    g.ghostText = RecordText(mapid, nick, type, samples, serial);
    g.clientIp = "127.0.0.1";
    return g;
}

/// The body of POST /ghostupload for a record of `samples` moves on Level1, as the game sends it
/// before compressing: the record's text carried as one JSON string.
inline std::string UploadBodyText(int samples) {
    const std::string record = RecordText("Level1", "bencher", "success", samples, 7);
    std::string escaped;
    for (char c : record) {
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return "{\"nick\":\"bencher\",\"flag\":\"tr\",\"mapname\":\"Level1\",\"mapid\":\"Level1\","
           "\"type\":\"success\",\"time\":0,\"len\":" +
           std::to_string(samples) + ",\"distance\":12345,\"version\":\"0.1.0\",\"ghost\":\"" + escaped + "\"}";
}

}  // namespace ghostd::bench
