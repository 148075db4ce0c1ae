#include "PlatformDependent/iPhonePlayer/MovieSound.h"

#include "Platform/Movie/MovieDecoder.h"
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>

namespace
{
// The movie clip is the player's own: hidden, never saved, never collected.
constexpr int kMovieClipHideFlags = 13;
constexpr size_t kBytesPerFrame = sizeof(int16_t) * AudioClip::kMovieChannels;
constexpr size_t kPieceBytes = AudioClip::kMovieReadSamples * kBytesPerFrame;
constexpr size_t kMaxQueuedBytes =
    static_cast<size_t>(MovieSound::kMaxQueuedSeconds * AudioClip::kMovieFrequency) * kBytesPerFrame;
} // namespace

bool MovieSound::Start(MovieDecoder& decoder)
{
    AudioManager* audio = GetAudioManager();
    if (audio == nullptr || !audio->IsKitRunning())
        return false;
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID(AudioClip)));
    if (clip == nullptr)
        return false;
    clip->Reset();
    clip->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    clip->SetHideFlags(kMovieClipHideFlags);
    clip->Set3D(false);
    m_Clip = clip;
    if (!clip->InitStream(nullptr, &decoder) || !clip->ReadyToPlay())
    {
        Stop();
        return false;
    }
    return true;
}

double MovieSound::TakenSeconds(const AudioClip& clip) const
{
    const uint64_t waiting = clip.GetQueuedPCMBytes() / kBytesPerFrame;
    return static_cast<double>(m_SamplesQueued - waiting) / AudioClip::kMovieFrequency;
}

double MovieSound::MovieTime(double elapsed)
{
    const AudioClip* clip = m_Clip;
    const double seconds = elapsed - m_Held;
    // Without a whole piece waiting the kit has nothing to take: the sound holds nothing back.
    if (clip == nullptr || clip->GetQueuedPCMBytes() < kPieceBytes)
        return seconds;
    // The kit takes a piece as it starts on it, so when it took one the sound heard was the piece
    // before; it goes on at the clock's pace, but never past what was taken.
    const double taken = TakenSeconds(*clip);
    if (taken != m_LastTaken)
    {
        m_LastTaken = taken;
        m_TakenAt = elapsed;
    }
    const double piece = static_cast<double>(AudioClip::kMovieReadSamples) / AudioClip::kMovieFrequency;
    const double heard = std::min(taken, std::max(taken - piece, 0.0) + (elapsed - m_TakenAt));
    const double ahead = seconds - (heard + kStallAllowance);
    if (ahead <= 0.0)
        return seconds;
    m_Held += ahead;
    return seconds - ahead;
}

void MovieSound::Feed(MovieDecoder& decoder, double seconds)
{
    AudioClip* clip = m_Clip;
    if (clip == nullptr)
    {
        decoder.IgnoreSound();
        return;
    }
    m_Samples.clear();
    // A full queue means the kit is behind: the decoder waits rather than have sound dropped.
    if (clip->GetQueuedPCMBytes() < kMaxQueuedBytes)
        decoder.DecodeSound(seconds + kSoundLead, m_Samples);
    if (decoder.IsSoundFinished() && !m_Padded)
    {
        // The kit takes whole pieces only: the last one is filled up with silence.
        m_Padded = true;
        const uint64_t piece = AudioClip::kMovieReadSamples;
        const uint64_t total = decoder.GetSoundSamplesProduced();
        m_Samples.resize(m_Samples.size() + ((piece - total % piece) % piece) * AudioClip::kMovieChannels, 0);
    }
    clip->QueuePCM(m_Samples.data(), m_Samples.size());
    m_SamplesQueued += m_Samples.size() / AudioClip::kMovieChannels;
    bool playing = false;
    if (m_Channel.IsPlaying(&playing) == kAudioKitOK && playing)
        return;
    m_Channel = clip->CreateChannel();
    if (AudioManager* audio = GetAudioManager())
        m_Channel.SetChannelGroup(audio->GetIgnoreVolumeGroup());
    m_Channel.SetPaused(false);
}

void MovieSound::Stop()
{
    m_Channel.Stop();
    m_Channel = AudioKitChannel();
    if (AudioClip* clip = m_Clip)
        DestroySingleObject(clip);
    m_Clip = PPtr<AudioClip>();
}
