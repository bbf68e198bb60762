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
        const bool sound = ghostd::IsSafeName(g.mapid, 64) && g.mapname == g.mapid &&
                           ghostd::IsSafeName(g.flag, 64) &&
                           (g.type == "success" || g.type == "fail") && !g.nick.empty() &&
                           g.len > 0 && !g.ghostText.empty();
        if (!sound)
            std::abort();
    } else if (verdict.rejection.status < 400 || verdict.rejection.status > 499 ||
               verdict.rejection.reason.empty()) {
        std::abort();
    }
    // Record files go through the same check.
    (void)ghostd::ValidateRecordFile(body, "fuzz");
    return 0;
}
