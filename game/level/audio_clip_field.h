#pragma once
// Sound clips as scene-file fields: a clip is named by its file in the sound folder ("collect" or
// "collect.wav") and loaded once through the process-wide clip library; null means no clip.

#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_clip_library.h"
#include "platform/core/field_codec.h"

namespace echo {

template <>
struct FieldCodec<AudioClipPtr> {
    static std::string TypeName() { return "sound clip"; }
    static Result<void> Read(AudioClipPtr& f, const json::Value& v, ReadContext&) {
        if (v.IsNull()) {
            f.reset();
            return Ok();
        }
        std::string name;
        auto r = codec::ReadString(name, v);
        if (!r)
            return r;
        auto clip = AudioClipLibrary::Current().Get(name);
        if (!clip)
            return clip.error();
        f = std::move(clip.value());
        return Ok();
    }
};

}  // namespace echo
