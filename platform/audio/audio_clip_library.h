#pragma once
// Clips by name for scenes: a scene names a clip by its file ("collect" or "collect.wav"), the
// library loads <folder>/<name>.wav once and hands out the same clip afterwards. Clips made in
// code can be added under a name (tests, generated sounds). The process-wide library reads from
// the streaming assets "sounds" folder (where the build generates the game's clips) until a
// folder is set.

#include <map>
#include <string>
#include <string_view>

#include "platform/audio/audio_clip.h"
#include "platform/base/result.h"

namespace echo {

class AudioClipLibrary {
public:
    /// The process-wide library scenes resolve clip names through.
    static AudioClipLibrary& Current();

    /// Sets the folder clip files are read from; the cache is kept.
    void SetFolder(std::string folder);
    /// The folder set by SetFolder; "" until set.
    const std::string& Folder() const { return folder_; }
    /// The folder Get reads files from: the set one, else for Current() the streaming assets
    /// folder's "sounds", else "" (only added clips are found).
    std::string ReadFolder() const;

    /// The clip called name: from the cache, else loaded from the folder (name as given when it
    /// ends in ".wav", else name + ".wav"). Names with "..", a leading '/' or a NUL are refused.
    /// An error names the clip and the file.
    Result<AudioClipPtr> Get(std::string_view name);
    /// Puts clip in the cache under name, replacing an earlier one.
    void Add(std::string name, AudioClipPtr clip);
    /// Forgets every cached clip (clips in use stay alive with their users).
    void Clear();
    /// Number of cached clips.
    size_t Size() const { return clips_.size(); }

private:
    bool usesAppFolders_ = false;
    std::string folder_;
    std::map<std::string, AudioClipPtr, std::less<>> clips_;
};

}  // namespace echo
