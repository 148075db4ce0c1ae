// PlatformDependent/iPhonePlayer/MovieSound.h
// The movie's sound on its way to the audio kit: a movie clip fed from the movie kit's decoder, played
// on a kit channel of its own outside the listener's volume (the platform's player is not the game's
// audio). The clip is held by instance ID and looked up at each use.
//
// Clock: the sound sets the pace. While the kit does not take the sound waiting for it (its channel
// paused, or the mixer stalled), the movie's time stands (MovieTime) and nothing more is decoded, so no
// sample is ever dropped and the picture stays with what is heard once the kit reads again.
#pragma once
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <cstdint>
#include <vector>

class MovieDecoder;

class MovieSound
{
public:
    ~MovieSound() { Stop(); }

    // Makes the clip; false (the sound is then not wanted) without an audio kit.
    bool Start(MovieDecoder& decoder);
    // The movie's time `elapsed` seconds after it started: the elapsed time less every stretch in
    // which, with a whole piece of sound waiting, the movie would have run more than kStallAllowance
    // past the sound heard (as far as the kit's takes tell it). Calls come with `elapsed` never
    // decreasing.
    double MovieTime(double elapsed);
    // Queues the sound up to `seconds` (the movie's time) and a lead, never beyond kMaxQueuedSeconds
    // queued, and keeps a channel playing it (the first, or a new one after the kit was restarted).
    // Without the clip the sound is no longer wanted.
    void Feed(MovieDecoder& decoder, double seconds);
    void Stop();

    // The clip's channel (for tests that pause it).
    AudioKitChannel& GetChannel() { return m_Channel; }
    // Samples (per channel, padding included) queued since the start.
    uint64_t GetSamplesQueued() const { return m_SamplesQueued; }

    // Sound is decoded this far ahead of the movie's time: the kit takes the clip's PCM in pieces of
    // AudioClip::kMovieReadSamples (0.19 s), and a piece must be queued before the mixer asks for it.
    static constexpr double kSoundLead = 0.4;
    // How far the picture may run ahead of the sound heard before it waits.
    static constexpr double kStallAllowance = 0.05;
    // Decoding stops while this much sound waits in the queue.
    static constexpr double kMaxQueuedSeconds = 2.0;

private:
    // Seconds of sound the kit has taken from the queue.
    double TakenSeconds(const AudioClip& clip) const;

    PPtr<AudioClip> m_Clip;
    AudioKitChannel m_Channel;
    std::vector<int16_t> m_Samples;
    uint64_t m_SamplesQueued = 0;
    double m_Held = 0.0;      // seconds the movie's time has stood
    double m_LastTaken = 0.0; // the sound taken when last looked, and the elapsed time it was seen
    double m_TakenAt = 0.0;
    bool m_Padded = false;
};
