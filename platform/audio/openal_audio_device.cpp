/*
 * Plays clips through OpenAL, using one AL source per created source and a shared pool of voices
 * for one-shots. Samples are uploaded once per clip into a cached buffer, which the cache tracks
 * through a weak pointer while sources and voices hold the clip itself. Update must run regularly:
 * it releases finished voices and then deletes buffers whose clips have died. AL calls act on the
 * current context, so methods select this device's context before touching AL.
 */
#include "platform/audio/openal_audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/log.h"

namespace echo {
namespace {

class OpenAlDevice : public AudioDevice {
public:
    // Takes ownership of both handles; the context must already be usable.
    OpenAlDevice(ALCdevice* device, ALCcontext* context) : device_(device), context_(context) {}

    // Sources and voices go before the buffers, because OpenAL refuses to delete a buffer that is
    // still attached to a source. The context is then released, destroyed, and its device closed
    // last.
    ~OpenAlDevice() override {
        MakeCurrent();
        for (auto& [id, s] : sources_) {
            alSourceStop(s.al);
            alDeleteSources(1, &s.al);
        }
        for (Voice& v : voices_) {
            alSourceStop(v.al);
            alDeleteSources(1, &v.al);
        }
        for (auto& [clip, b] : buffers_) alDeleteBuffers(1, &b.al);
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    bool IsSilent() const override { return false; }

    SourceId CreateSource() override {
        MakeCurrent();
        ALuint al = 0;
        // Reading the error clears it, so the check below sees only what alGenSources reports.
        alGetError();
        alGenSources(1, &al);
        if (alGetError() != AL_NO_ERROR) {
            // Out of hardware voices: hand out an id that plays nothing rather than failing.
            LogWarning("audio: cannot create another OpenAL source");
            al = 0;
        } else {
            MakeFlat(al);
        }
        const SourceId id = nextId_++;
        sources_.emplace(id, Source{al, nullptr});
        return id;
    }

    void DestroySource(SourceId id) override {
        auto it = sources_.find(id);
        if (it == sources_.end()) return;
        MakeCurrent();
        // Must come before the erase, since Stop ignores unknown ids and would leave this source's
        // one-shots running. It changes no entry of sources_, so the iterator stays valid.
        Stop(id);
        if (it->second.al) {
            alSourcei(it->second.al, AL_BUFFER, 0);
            alDeleteSources(1, &it->second.al);
        }
        sources_.erase(it);
    }

    void SetClip(SourceId id, AudioClipPtr clip) override {
        Source* s = Find(id);
        if (!s) return;
        MakeCurrent();
        if (s->al) {
            // OpenAL rejects a buffer change on a playing source, so it is stopped first. A null
            // or empty clip yields buffer 0, which detaches the old one.
            alSourceStop(s->al);
            alSourcei(s->al, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
        }
        // Replaced last, so the old clip, and with it its buffer, stays alive until the source has
        // let go of it.
        s->clip = std::move(clip);
    }

    void SetVolume(SourceId id, float volume) override {
        Source* s = Find(id);
        if (!s) return;
        // Kept even when there is no AL source, because PlayOneShot scales its gain from this
        // value.
        s->volume = volume;
        if (s->al) {
            MakeCurrent();
            alSourcef(s->al, AL_GAIN, volume);
        }
    }

    void SetPitch(SourceId id, float pitch) override {
        Source* s = Find(id);
        if (!s) return;
        s->pitch = pitch;
        if (s->al) {
            MakeCurrent();
            alSourcef(s->al, AL_PITCH, pitch);
        }
    }

    void SetLoop(SourceId id, bool loop) override {
        Source* s = Find(id);
        if (!s || !s->al) return;
        MakeCurrent();
        alSourcei(s->al, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }

    void Play(SourceId id) override {
        Source* s = Find(id);
        if (!s || !s->al || !s->clip || s->clip->Frames() == 0) return;
        MakeCurrent();
        // Rewinding first makes a playing source start over rather than carry on.
        alSourceRewind(s->al);
        alSourcePlay(s->al);
    }

    void Stop(SourceId id) override {
        Source* s = Find(id);
        if (!s) return;
        MakeCurrent();
        if (s->al) alSourceStop(s->al);
        // One-shots play on pooled voices rather than on the source's own, so they are found by
        // owner. Each buffer is detached before the clip reference is dropped, which lets Update
        // delete the buffer later.
        for (Voice& v : voices_) {
            if (v.owner == id) {
                alSourceStop(v.al);
                alSourcei(v.al, AL_BUFFER, 0);
                v.owner = 0;
                v.clip.reset();
            }
        }
    }

    bool IsPlaying(SourceId id) const override {
        const auto it = sources_.find(id);
        if (it == sources_.end() || !it->second.al) return false;
        MakeCurrent();
        ALint state = AL_STOPPED;
        alGetSourcei(it->second.al, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    // Plays on a pooled voice, so it neither interrupts the source's clip nor shows up in
    // IsPlaying. Gain and pitch are copied at the start: a source at volume 0.5 with a scale of
    // 0.5 gives 0.25, whatever SetVolume does afterwards.
    void PlayOneShot(SourceId id, AudioClipPtr clip, float volumeScale) override {
        Source* s = Find(id);
        if (!s || !clip || clip->Frames() == 0) return;
        MakeCurrent();
        Voice* voice = FreeVoice();
        if (!voice) return;
        // The voice may be a stolen one that is still playing, and its buffer can only be swapped
        // once it has stopped.
        alSourceStop(voice->al);
        alSourcei(voice->al, AL_BUFFER, static_cast<ALint>(BufferFor(clip)));
        alSourcef(voice->al, AL_GAIN, s->volume * volumeScale);
        alSourcef(voice->al, AL_PITCH, s->pitch);
        alSourcePlay(voice->al);
        voice->owner = id;
        voice->clip = std::move(clip);
        voice->started = ++voiceClock_;
    }

    void Update(double /*seconds*/) override {
        MakeCurrent();
        for (Voice& v : voices_) {
            // Voices are released first, so a clip held only by a finished voice expires here and
            // its buffer is deleted in the loop below, during the same call.
            if (v.clip && !Playing(v.al)) {
                alSourcei(v.al, AL_BUFFER, 0);
                v.clip.reset();
                v.owner = 0;
            }
        }
        // A buffer whose clip is gone is attached to no source any more (each holds its clip).
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.al);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    // An al of 0 marks a source that got no AL name; it still accepts calls but its own clip stays
    // silent.
    struct Source {
        ALuint al = 0;
        AudioClipPtr clip;
        float volume = 1.0f;
        float pitch = 1.0f;
    };
    // A null clip means idle. Owner 0 means nobody, which works because source ids start at 1. The
    // started value orders voices by age.
    struct Voice {
        ALuint al = 0;
        SourceId owner = 0;
        AudioClipPtr clip;
        uint64_t started = 0;
    };
    // The weak pointer lets the cache notice a dead clip without keeping it alive.
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        ALuint al = 0;
    };

    void MakeCurrent() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    // Places the source at the listener and turns distance attenuation off, so gain alone sets the
    // loudness.
    static void MakeFlat(ALuint al) {
        alSourcei(al, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(al, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(al, AL_ROLLOFF_FACTOR, 0.0f);
    }

    static bool Playing(ALuint al) {
        ALint state = AL_STOPPED;
        alGetSourcei(al, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    Source* Find(SourceId id) {
        auto it = sources_.find(id);
        return it == sources_.end() ? nullptr : &it->second;
    }

    // The OpenAL buffer holding clip's samples, made on first use and shared by every source.
    ALuint BufferFor(const AudioClipPtr& clip) {
        if (!clip || clip->Frames() == 0) return 0;
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) {
            // The map is keyed by raw address, so a match counts only while the clip it was made
            // for is still alive.
            if (!it->second.clip.expired()) return it->second.al;
            // The address was reused by a new clip after the old one died.
            alDeleteBuffers(1, &it->second.al);
            buffers_.erase(it);
        }
        ALuint al = 0;
        alGetError();
        alGenBuffers(1, &al);
        const ALenum format = clip->Channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(al, format, clip->Samples().data(), static_cast<ALsizei>(clip->Samples().size() * sizeof(int16_t)),
                     clip->SampleRate());
        if (alGetError() != AL_NO_ERROR) {
            LogWarning("audio: OpenAL refused the samples of " + clip->Name());
            // A refused upload is not cached, so the next use of the clip tries again.
            alDeleteBuffers(1, &al);
            return 0;
        }
        buffers_.emplace(clip.get(), Buffer{clip, al});
        return al;
    }

    // A voice for a one-shot: an idle one, a new one while the pool has room, else the oldest.
    Voice* FreeVoice() {
        for (Voice& v : voices_) {
            // A voice that has finished but has not yet been through Update counts as idle too;
            // the caller replaces its clip and owner.
            if (!v.clip || !Playing(v.al)) return &v;
        }
        if (voices_.size() < static_cast<size_t>(kOneShotVoices)) {
            ALuint al = 0;
            alGetError();
            alGenSources(1, &al);
            if (alGetError() == AL_NO_ERROR) {
                MakeFlat(al);
                voices_.push_back(Voice{al, 0, nullptr, 0});
                // The pointer is good only until voices_ grows again, so callers must use it at
                // once and not store it.
                return &voices_.back();
            }
        }
        if (voices_.empty()) return nullptr;
        // With started values 5, 3 and 4 the voice numbered 3 is cut. If creating a voice failed,
        // this reuses one from the smaller pool.
        return &*std::min_element(voices_.begin(), voices_.end(),
                                  [](const Voice& a, const Voice& b) { return a.started < b.started; });
    }

    ALCdevice* device_;
    ALCcontext* context_;
    std::unordered_map<SourceId, Source> sources_;
    std::vector<Voice> voices_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    SourceId nextId_ = 1;
    uint64_t voiceClock_ = 0;
};

}  // namespace

Result<std::shared_ptr<AudioDevice>> OpenOpenAlDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return Error{"OpenAL could not open an output device"};
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context) {
        alcCloseDevice(device);
        return Error{"OpenAL could not create a context"};
    }
    if (!alcMakeContextCurrent(context)) {
        alcDestroyContext(context);
        alcCloseDevice(device);
        return Error{"OpenAL could not make its context current"};
    }
    // The cast to the base pointer is spelled out because an implicit return would need two
    // user-defined conversions to reach Result.
    return std::shared_ptr<AudioDevice>(std::make_shared<OpenAlDevice>(device, context));
}

}  // namespace echo
