/*
 * Reads a movie with FFmpeg and gives out RGBA pictures and interleaved 16-bit sound, each on
 * request up to a time in seconds. Open prepares the input, the decoders and the resampler;
 * AdvancePicture and DecodeSound then pull frames through Receive, NextPacket and ReadPacket, and
 * packets met for the other stream wait in its queue. Times count from the container's start time.
 * The first error is kept in the state, stops decoding and makes IsAtEnd answer true. There is no
 * locking around a decoder's state, so calls on one decoder must not overlap.
 */
#include "Platform/Movie/MovieDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>

namespace
{
// The demuxers a movie may be read with: containers that hold their streams themselves.
constexpr const char* kContainerList = "mov,mp4,m4a,3gp,3g2,mj2,mpeg,mpegts,avi,matroska,webm,ogg";
constexpr size_t kReadBufferBytes = 32768;
// A file that ends this much before the length it declares was cut short.
constexpr double kTruncationSlack = 0.25;
// A time stamp this much past the declared length is damage.
constexpr double kTimeStampSlack = 1.0;
// Silence put before sound that starts late, at most.
constexpr double kMaxLeadingSilence = 60.0;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Stores the reason and returns false, so Open can refuse in one statement. `failure` must not be
// null.
bool Refuse(std::string* failure, std::string why)
{
    *failure = std::move(why);
    return false;
}

// FFmpeg's log level is one setting for the whole process, so this also quiets other users of the
// libraries.
void SilenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
} // namespace

// Everything a decoder owns. The in-memory reader hands the address of this object to FFmpeg, so
// it must not move; the unique_ptr holding it passes on only the pointer.
struct MovieDecoder::State
{
    struct Stream
    {
        // Stays -1 unless the stream was opened, and is the test for its presence throughout.
        int index = -1;
        AVCodecContext* codec = nullptr;
        double timeBase = 0.0;
        // Owned here, in file order; filled by ReadPacket and taken out by NextPacket.
        std::deque<AVPacket*> packets;
        bool flushed = false;  // the decoder was told the packets ended
        bool finished = false; // and has given its last frame
    };

    // Also cleans up after an Open that stopped half way: the FFmpeg calls here accept null for
    // whatever was not made yet.
    ~State()
    {
        for (Stream* stream : {&picture, &sound})
        {
            for (AVPacket* packet : stream->packets)
                av_packet_free(&packet);
            avcodec_free_context(&stream->codec);
        }
        av_frame_free(&scratch);
        av_frame_free(&pending);
        av_frame_free(&shown);
        sws_freeContext(scaler);
        swr_free(&resampler);
        // The format context reads through `io`, so it is closed first. It does not free an I/O
        // context it was given, which leaves that to the lines below.
        avformat_close_input(&format);
        if (io != nullptr)
        {
            // Freed through the context because FFmpeg may have replaced the buffer it was first
            // given.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // ---- input -------------------------------------------------------------------------------
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr; // over `bytes` for a movie in memory
    std::vector<uint8_t> bytes;
    size_t bytePosition = 0;
    bool demuxEnded = false;
    // Containers may start their stamps above zero; this is subtracted to make times start at 0.
    double startTime = 0.0;
    // Zero when the container gives no length, which turns off the checks for cut files and stray
    // time stamps.
    double declaredLength = 0.0;
    double lastPacketEnd = 0.0;
    std::string error;

    // ---- picture -----------------------------------------------------------------------------
    Stream picture;
    int width = 0, height = 0, displayWidth = 0;
    double frameDuration = 1.0 / 30.0;
    AVFrame* pending = nullptr; // decoded, not due yet
    bool hasPending = false;
    double pendingTime = 0.0;
    // Negative until a picture has been shown, which FrameTime takes as having no previous frame.
    double lastPictureTime = -1.0;
    AVFrame* shown = nullptr;
    bool anyShown = false;
    double pictureEnd = 0.0;
    SwsContext* scaler = nullptr;
    // The size pictures are scaled to, at first the decoded size; `width` and `height` keep the
    // latter.
    int pictureWidth = 0, pictureHeight = 0;
    std::vector<uint8_t> rgba;
    bool rgbaValid = false;

    // ---- sound -------------------------------------------------------------------------------
    Stream sound;
    MovieSoundFormat soundFormat;
    SwrContext* resampler = nullptr;
    int resamplerChannels = 0, resamplerFormat = -1, resamplerRate = 0; // the sound it is set up for
    bool soundIgnored = false;
    bool soundStarted = false;
    // Samples per channel handed out so far, leading silence included. It serves as the sound's
    // clock.
    uint64_t produced = 0;
    bool soundDrained = false;
    std::vector<int16_t> converted;

    AVFrame* scratch = nullptr;

    // Keeps the first error, since later ones tend to follow from it.
    void Fail(const std::string& what)
    {
        if (error.empty())
            error = what;
    }

    // Damage met while reading on: a cut file shows as data damaged where the reader met its end.
    void FailDamaged(const std::string& part, int code)
    {
        if (format != nullptr && format->pb != nullptr && avio_feof(format->pb))
            Fail("the file ends before the movie does");
        else
            Fail(part + " is damaged (" + ErrorText(code) + ")");
    }

    // FFmpeg's read callback over `bytes`. The end must be told with AVERROR_EOF, as a count of 0
    // is not a valid answer for it.
    static int ReadBytes(void* opaque, uint8_t* buffer, int size)
    {
        State& self = *static_cast<State*>(opaque);
        const size_t left = self.bytes.size() - self.bytePosition;
        const size_t count = std::min(left, static_cast<size_t>(std::max(size, 0)));
        if (count == 0)
            return AVERROR_EOF;
        std::memcpy(buffer, self.bytes.data() + self.bytePosition, count);
        self.bytePosition += count;
        return static_cast<int>(count);
    }

    static int64_t SeekBytes(void* opaque, int64_t offset, int whence)
    {
        State& self = *static_cast<State*>(opaque);
        const int64_t size = static_cast<int64_t>(self.bytes.size());
        // With this flag FFmpeg asks for the total size and expects the position to stay as it is.
        if ((whence & AVSEEK_SIZE) != 0)
            return size;
        // The mask drops extra flags FFmpeg may add to `whence`. For 1000 bytes, an offset of -100
        // from the end gives 900.
        int64_t target = offset;
        if ((whence & 3) == SEEK_CUR)
            target += static_cast<int64_t>(self.bytePosition);
        else if ((whence & 3) == SEEK_END)
            target += size;
        // A target equal to the size is allowed: it is the end, and the next read reports that.
        if (target < 0 || target > size)
            return AVERROR(EINVAL);
        self.bytePosition = static_cast<size_t>(target);
        return target;
    }

    // Opens the best stream of one type. `stream` is filled only on success, so a failed one still
    // counts as absent. `why` stays empty when there is no such stream or no decoder for it, and
    // gets FFmpeg's text when the decoder would not open.
    bool OpenStream(Stream& stream, AVMediaType type, std::string* why)
    {
        const AVCodec* decoder = nullptr;
        const int found = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (found < 0 || decoder == nullptr)
            return false;
        AVStream* avStream = format->streams[found];
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        if (codec == nullptr)
            return false;
        codec->thread_count = 1; // small movies; the same work in every run
        int result = avcodec_parameters_to_context(codec, avStream->codecpar);
        if (result >= 0)
            result = avcodec_open2(codec, decoder, nullptr);
        if (result < 0)
        {
            *why = ErrorText(result);
            avcodec_free_context(&codec);
            return false;
        }
        stream.index = found;
        stream.codec = codec;
        stream.timeBase = av_q2d(avStream->time_base);
        return true;
    }

    // An empty path means the movie is in `bytes`, which must be filled before the call. On
    // failure whatever was made so far is left to the destructor.
    bool Open(const std::string& path, const MovieSoundFormat& wanted, std::string* failure)
    {
        SilenceLibraries();
        soundFormat = wanted;
        format = avformat_alloc_context();
        if (format == nullptr)
            return Refuse(failure, "out of memory");
        if (path.empty())
        {
            // Must come from av_malloc, because FFmpeg may free or reallocate the buffer itself.
            uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferBytes));
            io = buffer != nullptr
                     ? avio_alloc_context(buffer, kReadBufferBytes, 0, this, &ReadBytes, nullptr, &SeekBytes)
                     : nullptr;
            if (io == nullptr)
            {
                // Without a context the buffer still belongs to this function; av_free accepts
                // null if that was what failed.
                av_free(buffer);
                return Refuse(failure, "out of memory");
            }
            // Set before opening, this makes FFmpeg read through the callbacks and not open
            // anything by name.
            format->pb = io;
        }
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", kContainerList, 0);
        // A file movie reads its own file only; one in memory opens nothing at all.
        av_dict_set(&options, "protocol_whitelist", path.empty() ? "none" : "file", 0);
        // Named as a file, so that no part of the name reads as another protocol.
        const std::string url = path.empty() ? std::string() : "file:" + path;
        int result = avformat_open_input(&format, path.empty() ? nullptr : url.c_str(), nullptr, &options);
        // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success
        // and failure alike.
        av_dict_free(&options);
        if (result < 0)
        {
            // avformat_open_input frees the context on failure.
            format = nullptr;
            return Refuse(failure, "no movie the player can read (" + ErrorText(result) + ")");
        }
        // Decodes ahead if needed to fill in what headers leave out, such as picture size. Packets
        // read for this are still delivered by av_read_frame later.
        result = avformat_find_stream_info(format, nullptr);
        if (result < 0)
            return Refuse(failure, "no movie the player can read (" + ErrorText(result) + ")");

        std::string pictureWhy, soundWhy;
        // One usable stream is enough. If only the sound opens the movie plays without a picture,
        // and the other way round.
        const bool hasPicture = OpenStream(picture, AVMEDIA_TYPE_VIDEO, &pictureWhy);
        const bool hasSound = OpenStream(sound, AVMEDIA_TYPE_AUDIO, &soundWhy);
        if (!hasPicture && !hasSound)
        {
            const std::string why = !pictureWhy.empty() ? pictureWhy : soundWhy;
            return Refuse(failure, "no picture or sound the player can decode" +
                                       (why.empty() ? "" : " (" + why + ")"));
        }
        if (hasPicture)
        {
            width = picture.codec->width;
            height = picture.codec->height;
            // Checked before a picture buffer of this size is made, and keeps later size
            // arithmetic within bounds.
            if (width <= 0 || height <= 0 || width > kMaxMovieSide || height > kMaxMovieSide)
                return Refuse(failure, "a picture of " + std::to_string(width) + "x" +
                                           std::to_string(height) +
                                           " pixels, which the player does not show");
            // Pixels need not be square: 720 pixels with an aspect of 16:15 are shown 768 wide. An
            // unknown aspect leaves the display width equal to the decoded one.
            const AVRational aspect =
                av_guess_sample_aspect_ratio(format, format->streams[picture.index], nullptr);
            displayWidth = width;
            if (aspect.num > 0 && aspect.den > 0)
                displayWidth =
                    std::clamp(static_cast<int>(std::lround(width * av_q2d(aspect))), 1, kMaxMovieSide);
            // A rate of 30000/1001 gives about 0.0334 seconds. The limits keep an absurd rate from
            // giving steps near zero or very long ones; without a rate the default of 1/30 stays.
            const AVRational rate = format->streams[picture.index]->avg_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                frameDuration = std::clamp(1.0 / av_q2d(rate), 0.001, 1.0);
            pictureWidth = width;
            pictureHeight = height;
        }
        if (hasSound)
        {
            // Set up from what the decoder announces; FollowSoundChanges corrects it if the frames
            // turn out otherwise.
            result = SetResampler(sound.codec->ch_layout, sound.codec->sample_fmt, sound.codec->sample_rate);
            if (result < 0)
                return Refuse(failure, "its sound cannot be converted (" + ErrorText(result) + ")");
        }
        // Container times count in AV_TIME_BASE units, millionths of a second, so 1400000 becomes
        // 1.4.
        if (format->start_time != AV_NOPTS_VALUE)
            startTime = static_cast<double>(format->start_time) / AV_TIME_BASE;
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            declaredLength = static_cast<double>(format->duration) / AV_TIME_BASE;
        scratch = av_frame_alloc();
        pending = av_frame_alloc();
        shown = av_frame_alloc();
        if (scratch == nullptr || pending == nullptr || shown == nullptr)
            return Refuse(failure, "out of memory");
        return true;
    }

    // ---- demuxing and decoding -----------------------------------------------------------------

    // Moves one packet from the file to its stream's queue.
    void ReadPacket()
    {
        // The packet belongs to this function until it is pushed to a queue; the other ways out
        // free it.
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr)
            return Fail("out of memory");
        const int result = av_read_frame(format, packet);
        if (result < 0)
        {
            av_packet_free(&packet);
            if (result == AVERROR_EOF)
            {
                // For a declared length of 10 seconds, packets ending at 9.8 pass, as 9.8 + 0.25
                // reaches 10, while an end at 9.7 counts as cut.
                demuxEnded = true;
                // A cut file: its packets end well before the length the container declares.
                if (declaredLength > 0.0 && lastPacketEnd + kTruncationSlack < declaredLength)
                    Fail("the file ends before the movie does");
            }
            else
                FailDamaged("its data", result);
            return;
        }
        // Packets of unused streams count too, since the declared length covers the whole
        // container.
        if (packet->pts != AV_NOPTS_VALUE && packet->stream_index >= 0 &&
            packet->stream_index < static_cast<int>(format->nb_streams))
        {
            const double base = av_q2d(format->streams[packet->stream_index]->time_base);
            // In double: damaged stamps may lie near the ends of the 64-bit range.
            const double end = (static_cast<double>(packet->pts) +
                                static_cast<double>(std::max<int64_t>(packet->duration, 0))) *
                               base;
            lastPacketEnd = std::max(lastPacketEnd, end - startTime);
        }
        Stream* stream = nullptr;
        // An absent stream has index -1 and matches no packet. Packets of other streams, or of
        // ignored sound, are dropped below.
        if (packet->stream_index == picture.index)
            stream = &picture;
        else if (packet->stream_index == sound.index && !soundIgnored)
            stream = &sound;
        if (stream == nullptr)
            return av_packet_free(&packet);
        // Reading on for one stream piles up packets of the other. The limit bounds that memory
        // and reports a file whose streams are badly interleaved.
        if (stream->packets.size() >= kMaxQueuedPackets)
        {
            av_packet_free(&packet);
            return Fail("its picture and sound lie too far apart in the file");
        }
        stream->packets.push_back(packet);
    }

    // The stream's next packet (the caller frees it), or null once the file has no more or failed.
    AVPacket* NextPacket(Stream& stream)
    {
        // Each round queues or drops one packet, reaches the end or records an error, so the loop
        // finishes with the file at the latest.
        while (stream.packets.empty() && !demuxEnded && error.empty())
            ReadPacket();
        if (stream.packets.empty())
            return nullptr;
        AVPacket* packet = stream.packets.front();
        stream.packets.pop_front();
        return packet;
    }

    // The stream's next decoded frame into `frame`; false at its end or on damage.
    bool Receive(Stream& stream, AVFrame* frame, const char* what)
    {
        while (error.empty() && !stream.finished)
        {
            // The decoder is asked for a frame first and fed only when it answers EAGAIN, so it
            // has room for the packet sent next.
            int result = avcodec_receive_frame(stream.codec, frame);
            if (result == 0)
                return true;
            if (result == AVERROR_EOF)
            {
                stream.finished = true;
                break;
            }
            if (result != AVERROR(EAGAIN))
            {
                FailDamaged(std::string("its ") + what, result);
                break;
            }
            AVPacket* packet = NextPacket(stream);
            if (packet == nullptr)
            {
                if (!error.empty())
                    break;
                // The end was already announced, so a decoder still asking for data has nothing
                // left; without this the loop would not end.
                if (stream.flushed)
                {
                    stream.finished = true;
                    break;
                }
                // A null packet announces the end and makes the decoder release the frames it
                // holds back for reordering or delay.
                stream.flushed = true;
                result = avcodec_send_packet(stream.codec, nullptr);
            }
            else
            {
                result = avcodec_send_packet(stream.codec, packet);
                // The decoder keeps its own reference to the data, so the packet can go whether or
                // not it was accepted.
                av_packet_free(&packet);
            }
            // AVERROR_EOF is no damage here: the next receive call reports the end and finishes
            // the stream.
            if (result < 0 && result != AVERROR_EOF)
                FailDamaged(std::string("its ") + what, result);
        }
        return false;
    }

    // A time stamp far past the length the container declares would hold the movie (and the paused
    // player) until then: damage.
    bool PastTheEnd(double seconds)
    {
        // With a declared length of 10 seconds a stamp at 11.0 still passes and one at 11.5 fails
        // the movie.
        if (declaredLength <= 0.0 || seconds <= declaredLength + kTimeStampSlack)
            return false;
        Fail("its time stamps run past its length");
        return true;
    }

    // A stamp of 135000 with a time base of 1/90000 is 1.5 seconds, or 0.1 after a start time of
    // 1.4. A frame without a stamp follows the previous one by `step`, or is at 0 when `previous`
    // is negative.
    double FrameTime(const AVFrame* frame, const Stream& stream, double previous, double step) const
    {
        const int64_t stamp = frame->best_effort_timestamp;
        if (stamp == AV_NOPTS_VALUE)
            return previous < 0.0 ? 0.0 : previous + step;
        return static_cast<double>(stamp) * stream.timeBase - startTime;
    }

    void ConvertShown()
    {
        // Keeps the scaler while sizes and format stay the same and replaces it otherwise. The
        // source size comes from the frame, as a stream may change it part way.
        scaler = sws_getCachedContext(scaler, shown->width, shown->height,
                                      static_cast<AVPixelFormat>(shown->format), pictureWidth, pictureHeight,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return Fail("its picture cannot be converted");
        // Four bytes a pixel with no padding between rows: 640x360 takes 921600 bytes.
        rgba.resize(static_cast<size_t>(pictureWidth) * pictureHeight * 4);
        uint8_t* planes[1] = {rgba.data()};
        const int strides[1] = {pictureWidth * 4};
        if (sws_scale(scaler, shown->data, shown->linesize, 0, shown->height, planes, strides) <= 0)
            return Fail("its picture cannot be converted");
        rgbaValid = true;
    }

    // Moves on to the latest picture due at `seconds` and answers whether there is a new one to
    // show. At 25 frames a second, going from 0 to 0.1 passes 0.04, stops on 0.08 and keeps 0.12
    // pending; skipped pictures are decoded, as later ones may build on them, but not converted.
    bool AdvancePicture(double seconds)
    {
        if (picture.index < 0 || !error.empty())
            return false;
        bool changed = false;
        for (;;)
        {
            if (!hasPending)
            {
                if (!Receive(picture, pending, "picture"))
                    break;
                hasPending = true;
                pendingTime = FrameTime(pending, picture, lastPictureTime, frameDuration);
                if (PastTheEnd(pendingTime))
                    break;
            }
            // The first picture shows from the start; each later one from its time on.
            if (anyShown && pendingTime > seconds)
                break;
            // Moving a reference overwrites the target without releasing it, so the old picture
            // would leak without this.
            av_frame_unref(shown);
            av_frame_move_ref(shown, pending);
            hasPending = false;
            anyShown = true;
            changed = true;
            lastPictureTime = pendingTime;
            // Gives the last picture its full time on screen before IsAtEnd counts the picture as
            // done.
            pictureEnd = std::max(pictureEnd, pendingTime + frameDuration);
        }
        if (changed && error.empty())
            ConvertShown();
        return changed && error.empty();
    }

    // Sets the resampler up for sound in `layout`, `sampleFormat` and `rate`; FFmpeg's result.
    int SetResampler(const AVChannelLayout& layout, int sampleFormat, int rate)
    {
        AVChannelLayout in = {};
        // Some streams give a channel count but no speaker order; the usual layout for that count
        // is assumed, stereo for 2. A missing count is taken as mono.
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC || layout.nb_channels <= 0)
            av_channel_layout_default(&in, std::max(layout.nb_channels, 1));
        else
            av_channel_layout_copy(&in, &layout);
        AVChannelLayout out = {};
        av_channel_layout_default(&out, soundFormat.channels);
        // An existing resampler is reconfigured in place, and the new settings take effect with
        // swr_init.
        int result = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, soundFormat.frequency, &in,
                                         static_cast<AVSampleFormat>(sampleFormat), rate, 0, nullptr);
        if (result >= 0)
            result = swr_init(resampler);
        // Recorded for the comparison in FollowSoundChanges, which likewise counts no channels as
        // one.
        resamplerChannels = in.nb_channels;
        resamplerFormat = sampleFormat;
        resamplerRate = rate;
        av_channel_layout_uninit(&in);
        av_channel_layout_uninit(&out);
        return result;
    }

    // A stream may change its sound's channels, sample format or rate part way (a broadcast going from
    // stereo to mono): the resampler, fed a frame it was not set up for, would read planes that are not
    // there. What it holds of the old sound goes out first; then it is set up for the new.
    void FollowSoundChanges(const AVFrame* frame, std::vector<int16_t>& samples)
    {
        const int channels = std::max(frame->ch_layout.nb_channels, 1);
        if (channels == resamplerChannels && frame->format == resamplerFormat &&
            frame->sample_rate == resamplerRate)
            return;
        // Has to come before SetResampler, which would discard the samples still held from the old
        // sound.
        Append(nullptr, 0, samples);
        const int result = SetResampler(frame->ch_layout, frame->format, frame->sample_rate);
        if (result < 0)
            Fail("its sound cannot be converted (" + ErrorText(result) + ")");
    }

    // Converts one frame's sound and adds it to the end of `samples`. Null input with a count of 0
    // draws out what the resampler holds back.
    void Append(const uint8_t** input, int inputSamples, std::vector<int16_t>& samples)
    {
        // An upper limit, not the exact number; only the `made` samples actually written are
        // copied below.
        const int room = swr_get_out_samples(resampler, inputSamples);
        if (room <= 0)
            return;
        converted.resize(static_cast<size_t>(room) * soundFormat.channels);
        uint8_t* output[1] = {reinterpret_cast<uint8_t*>(converted.data())};
        const int made = swr_convert(resampler, output, room, input, inputSamples);
        if (made < 0)
            return Fail("its sound cannot be converted (" + ErrorText(made) + ")");
        samples.insert(samples.end(), converted.begin(), converted.begin() + made * soundFormat.channels);
        produced += static_cast<uint64_t>(made);
    }

    // Decodes until the total handed out reaches `seconds`, counted from the movie's start and not
    // from the last call. At 44100 Hz, 0.5 asks for 22050 samples per channel in all. Whole frames
    // are converted, so the total may run somewhat past that.
    void DecodeSound(double seconds, std::vector<int16_t>& samples)
    {
        if (sound.index < 0 || soundIgnored || sound.finished || !error.empty())
            return;
        const double wanted = std::max(seconds, 0.0) * soundFormat.frequency;
        while (static_cast<double>(produced) < wanted)
        {
            if (!Receive(sound, scratch, "sound"))
                break;
            // Silence in front keeps sample 0 at time 0, so sound starting at 0.5 seconds stays in
            // step with the picture. At 44100 Hz that is 22050 silent samples per channel.
            if (!soundStarted)
            {
                soundStarted = true;
                const double start = FrameTime(scratch, sound, -1.0, 0.0);
                if (PastTheEnd(start))
                    break;
                const double lead = std::clamp(start, 0.0, kMaxLeadingSilence) * soundFormat.frequency;
                const uint64_t silence = static_cast<uint64_t>(lead);
                samples.insert(samples.end(), silence * soundFormat.channels, int16_t(0));
                produced += silence;
            }
            FollowSoundChanges(scratch, samples);
            // `extended_data` lists the planes of all channels, where `data` has room for only
            // eight.
            if (error.empty())
                Append(const_cast<const uint8_t**>(scratch->extended_data), scratch->nb_samples, samples);
            av_frame_unref(scratch);
        }
        // Reached in the call that meets the sound's end; later calls return at the top.
        if (sound.finished && error.empty() && !soundDrained)
        {
            soundDrained = true;
            Append(nullptr, 0, samples); // what the resampler still holds
        }
    }
};

std::unique_ptr<MovieDecoder> MovieDecoder::OpenFile(const std::string& path, const MovieSoundFormat& sound,
                                                     std::string* error)
{
    auto state = std::make_unique<State>();
    std::string failure;
    // An empty path is turned away here because Open would take it for a movie in memory. That
    // case leaves `failure` empty and gets the text below.
    if (path.empty() || !state->Open(path, sound, &failure))
    {
        if (error != nullptr)
            *error = failure.empty() ? "no such file" : failure;
        return nullptr;
    }
    return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(state)));
}

std::unique_ptr<MovieDecoder> MovieDecoder::OpenBytes(std::vector<uint8_t> bytes,
                                                      const MovieSoundFormat& sound, std::string* error)
{
    auto state = std::make_unique<State>();
    // Moved in before Open, whose read callbacks already draw on it. The bytes must then stay
    // unchanged for the decoder's life.
    state->bytes = std::move(bytes);
    std::string failure;
    if (!state->Open(std::string(), sound, &failure))
    {
        if (error != nullptr)
            *error = failure;
        return nullptr;
    }
    return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(state)));
}

MovieDecoder::MovieDecoder(std::unique_ptr<State> state) : m_State(std::move(state)) {}
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::HasPicture() const
{
    return m_State->picture.index >= 0;
}
bool MovieDecoder::HasSound() const
{
    return m_State->sound.index >= 0;
}
int MovieDecoder::GetWidth() const
{
    return m_State->width;
}
int MovieDecoder::GetHeight() const
{
    return m_State->height;
}
int MovieDecoder::GetDisplayWidth() const
{
    return m_State->displayWidth;
}
double MovieDecoder::GetDeclaredLength() const
{
    return m_State->declaredLength;
}

// Changes the output size and converts the shown picture again at once, so GetPicture need not
// wait for the next frame. If that fails, GetPicture answers null.
void MovieDecoder::SetPictureSize(int width, int height)
{
    if (!HasPicture())
        return;
    m_State->pictureWidth = std::clamp(width, 1, kMaxMovieSide);
    m_State->pictureHeight = std::clamp(height, 1, kMaxMovieSide);
    m_State->rgbaValid = false;
    if (m_State->anyShown && m_State->error.empty())
        m_State->ConvertShown();
}

bool MovieDecoder::AdvancePicture(double seconds)
{
    return m_State->AdvancePicture(seconds);
}

const uint8_t* MovieDecoder::GetPicture() const
{
    // The pointer leads into the decoder's own buffer, so a later AdvancePicture or SetPictureSize
    // may overwrite or move what it points to.
    return m_State->rgbaValid ? m_State->rgba.data() : nullptr;
}
int MovieDecoder::GetPictureWidth() const
{
    return m_State->pictureWidth;
}
int MovieDecoder::GetPictureHeight() const
{
    return m_State->pictureHeight;
}

void MovieDecoder::DecodeSound(double seconds, std::vector<int16_t>& samples)
{
    m_State->DecodeSound(seconds, samples);
}

// Drops the queued sound and has ReadPacket discard the rest, so unread sound cannot fill its
// queue and fail the movie. HasSound still answers true, but IsAtEnd no longer waits for the
// sound.
void MovieDecoder::IgnoreSound()
{
    State& s = *m_State;
    s.soundIgnored = true;
    for (AVPacket* packet : s.sound.packets)
        av_packet_free(&packet);
    s.sound.packets.clear();
}

uint64_t MovieDecoder::GetSoundSamplesProduced() const
{
    return m_State->produced;
}

bool MovieDecoder::IsSoundFinished() const
{
    // Tells that the decoder gave its last frame, not that the sound has been played out to
    // `seconds`.
    return m_State->sound.finished;
}

// Both parts must be decoded to their end and `seconds` must have passed it. The finished flags
// are set by AdvancePicture and DecodeSound, so time alone does not end a movie nobody decodes.
bool MovieDecoder::IsAtEnd(double seconds) const
{
    const State& s = *m_State;
    if (!s.error.empty())
        return true;
    const bool pictureDone =
        s.picture.index < 0 || (s.picture.finished && !s.hasPending && seconds >= s.pictureEnd);
    // Sound lasts as long as the samples handed out: 96000 per channel at 48000 Hz end at 2.0
    // seconds.
    const bool soundDone =
        s.sound.index < 0 || s.soundIgnored ||
        (s.sound.finished && seconds >= static_cast<double>(s.produced) / s.soundFormat.frequency);
    return pictureDone && soundDone;
}

const std::string& MovieDecoder::GetError() const
{
    // Empty as long as nothing has gone wrong; once set, the text stays for the decoder's life.
    return m_State->error;
}
