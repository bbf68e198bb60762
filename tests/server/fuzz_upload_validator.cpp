// libFuzzer target for the upload check: any bytes must give a verdict (never a crash, a hang or
// undefined behaviour), and an accepted upload must keep the invariants the store relies on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/validate/upload_validator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const ghostd::UploadVerdict verdict = ghostd::ValidateUpload(body);
    if (verdict.ok) {
        const ghostd::NewGhost& g = verdict.ghost;
        const ghostd::UploadLimits limits;
        const bool sound = ghostd::IsSafeName(g.mapid, limits.maxIdChars) && g.mapname == g.mapid &&
                           (g.type == "success" || g.type == "fail") && g.len >= 0 && g.len <= limits.maxSamples &&
                           g.version.size() <= limits.maxVersionBytes && g.nick.size() <= 4 * limits.maxNickUnits &&
                           !g.ghostText.empty();
        if (!sound) std::abort();
    } else if (verdict.rejection.status < 400 || verdict.rejection.status > 499 || verdict.rejection.reason.empty()) {
        std::abort();
    }
    // Record files go through the same check.
    (void)ghostd::ValidateRecordFile(body, "fuzz");
    return 0;
}
