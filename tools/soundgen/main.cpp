// soundgen: writes every sound the game plays into a folder, as 16-bit mono WAV files.
//   soundgen OUTPUT_FOLDER [NAME...]     (no names: all clips)
// Exit status 0 when every file was written, 1 on a write error, 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/soundgen/sound_catalog.h"
#include "tools/soundgen/wav_writer.h"

int main(int argc, char** argv) {
    using namespace echo::soundgen;
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundgen OUTPUT_FOLDER [NAME...]\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<std::string> names;
    for (int k = 2; k < argc; ++k) names.emplace_back(argv[k]);
    if (names.empty()) {
        for (const ClipRecipe& r : AllClips()) names.emplace_back(r.name);
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    for (const std::string& name : names) {
        const Signal clip = MakeFinishedClip(name);
        if (clip.empty()) {
            std::fprintf(stderr, "soundgen: no clip called \"%s\"\n", name.c_str());
            return 2;
        }
        const std::string error = WriteWav(folder + "/" + name + ".wav", ToPcm16(clip), kSampleRate);
        if (!error.empty()) {
            std::fprintf(stderr, "soundgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
