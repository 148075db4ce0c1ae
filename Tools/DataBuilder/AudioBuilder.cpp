// Audio clips from sound files: the "sound" field of AudioClip descriptions (AssetBuilders.h), and the
// streaming resource image that clips with "m_Stream" 2 keep their bytes in.
#include "Platform/Audio/AudioDecoder.h"
#include "Runtime/Audio/AudioClip.h"
#include "Tools/DataBuilder/AssetBuilders.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace
{
// The clip's sound type from the file's extension: the clip's own table, plus AIFF.
int SoundTypeOfFile(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "aif" || extension == "aiff")
        return kAudioKitTypeAIFF;
    return AudioClip::GetFormatFromExtension(extension);
}

void FillSoundFile(Object& object, JSONRead& transfer)
{
    if (!transfer.EnterField("sound"))
        return;
    if (!transfer.BeginComposite())
    {
        transfer.LeaveField();
        return;
    }
    std::string path, bytes;
    bool read = false;
    if (transfer.EnterField("file"))
    {
        read = transfer.ReadProjectFile("file", "sound", path, bytes);
        transfer.LeaveField();
    }
    else
        transfer.ReportError("a sound names its \"file\"");
    transfer.EndComposite();

    if (read)
    {
        // The player decodes the bytes at load; a file no decoder understands is refused here.
        const int type = SoundTypeOfFile(path);
        AudioDecodedSound decoded;
        const int result = DecodeAudio(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), type,
                                       AudioRawDescription(), false, &decoded);
        if (result != kAudioKitOK)
            transfer.ReportError("the sound \"" + path +
                                 "\" cannot be decoded: " + AudioKitErrorString(result));
        else
            static_cast<AudioClip&>(object).SetEncodedData(std::vector<UInt8>(bytes.begin(), bytes.end()),
                                                           type);
    }
    transfer.LeaveField();

    if (transfer.EnterField("m_AudioData"))
    {
        transfer.LeaveField();
        transfer.ReportError("\"sound\" sets \"m_AudioData\" itself: leave that field out");
    }
}

void FillSound(Object& object, JSONRead& transfer)
{
    FillSoundFile(object, transfer);
    // A streamed clip refers to its bytes in the streaming image, which only a clip with bytes has.
    const AudioClip& clip = static_cast<const AudioClip&>(object);
    if (clip.GetLoadMode() == AudioClip::kStreamFromDisc && clip.GetAudioData().empty() &&
        !transfer.HasErrors())
        transfer.ReportError("a clip streamed from disc (\"m_Stream\" 2) needs its \"sound\"");
}

// A clip streamed from disc keeps its bytes in the file's streaming resource image (4-byte aligned).
void StreamClipBytes(Object& object, const std::string& imageName, std::vector<UInt8>& image)
{
    AudioClip& clip = static_cast<AudioClip&>(object);
    if (clip.GetLoadMode() != AudioClip::kStreamFromDisc || clip.GetAudioData().empty())
        return;
    image.resize((image.size() + 3) & ~size_t(3), 0);
    const uint32_t offset = static_cast<uint32_t>(image.size());
    image.insert(image.end(), clip.GetAudioData().begin(), clip.GetAudioData().end());
    clip.SetStreamedPlace(imageName, offset, static_cast<uint32_t>(clip.GetAudioData().size()));
}
} // namespace

void RegisterAudioBuilderFields()
{
    RegisterBuilderExtraFields(ClassID(AudioClip), &FillSound);
    RegisterBuilderStreamedData(ClassID(AudioClip), &StreamClipBytes);
}
