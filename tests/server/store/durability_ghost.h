#pragma once
// The ghosts of the durability test, made from a serial alone so that the test can rebuild the
// exact upload an acknowledged id stands for.

#include <random>
#include <string>

#include "server/store/ghost_store.h"

namespace ghostd::test {

/// The upload with this serial: a few kilobytes of ghost text that differ from serial to serial.
inline NewGhost DurabilityGhost(long serial) {
    NewGhost g;
    g.mapid = "Level" + std::to_string(serial % 5);
    g.mapname = g.mapid;
    g.nick = "n" + std::to_string(serial % 97);
    g.flag = "de";
    g.type = serial % 4 ? "success" : "fail";
    g.time = static_cast<int32_t>(serial % 100000);
    g.distance = 7;
    g.version = "0.1.0";
    std::mt19937 rng(static_cast<unsigned>(serial));
    g.ghostText = "{\"serial\":" + std::to_string(serial) + ",\"moves\":[";
    int samples = 100 + static_cast<int>(rng() % 200);
    for (int i = 0; i < samples; ++i) {
        g.ghostText += (i ? ",[" : "[") + std::to_string(rng() % 1000) + "," + std::to_string(rng() % 50) + "]";
    }
    g.ghostText += "]}";
    g.len = samples;
    g.clientIp = "127.0.0.1";
    return g;
}

}  // namespace ghostd::test
