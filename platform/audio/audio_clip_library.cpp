/*
 * Resolves clip names to shared clips. Get looks in the cache first, then checks the name, builds
 * a path below the read folder, loads the WAV file and caches the result. The folder is worked out
 * at each load, while clips already cached stay as they are when it changes.
 */
#include "platform/audio/audio_clip_library.h"

#include <algorithm>

#include "platform/storage/app_folders.h"

namespace echo {
namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// A clip name is a relative path inside the clip folder; nothing may step outside it.
bool IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    // Tests each part between slashes: "a/.." yields "a" and then "..", which is refused, while
    // "a..b" is a single part and passes.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

AudioClipLibrary& AudioClipLibrary::Current() {
    // Built once, on the first call; the flag set here makes this instance fall back to the app
    // folders, whereas a library constructed elsewhere starts without that fallback.
    static AudioClipLibrary library = [] {
        AudioClipLibrary made;
        made.usesAppFolders_ = true;
        return made;
    }();
    return library;
}

std::string AudioClipLibrary::ReadFolder() const {
    if (!folder_.empty()) return folder_;
    // Asked at each load, so a streaming folder set later (a test, the runner) counts.
    if (usesAppFolders_) return AppFolders::Current().StreamingAssetsPath() + "/sounds";
    return "";
}

void AudioClipLibrary::SetFolder(std::string folder) {
    folder_ = std::move(folder);
}

Result<AudioClipPtr> AudioClipLibrary::Get(std::string_view name) {
    // The lookup comes before the name check, so a clip put in by Add is found under any name.
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    if (!IsSafeName(name)) return Error{"audio: bad clip name \"" + std::string(name) + "\""};
    std::string file = std::string(name);
    if (!EndsWith(file, ".wav")) file += ".wav";
    const std::string folder = ReadFolder();
    if (folder.empty()) return Error{"audio: clip \"" + std::string(name) + "\": no clip folder set"};
    const std::string path = folder + "/" + file;
    auto clip = AudioClip::LoadWav(path);
    // Failures are not cached, so a later Get with the same name tries the file again.
    if (!clip.ok()) return Error{"audio: clip \"" + std::string(name) + "\": " + clip.error().message};
    clips_.emplace(std::string(name), clip.value());
    return clip.value();
}

void AudioClipLibrary::Add(std::string name, AudioClipPtr clip) {
    clips_[std::move(name)] = std::move(clip);
}

void AudioClipLibrary::Clear() {
    clips_.clear();
}

}  // namespace echo
