// Platform/Movie/MovieDecoder.h
// The movie kit: one movie (a file of the application bundle, or the bytes of a download) read with
// FFmpeg's libraries, handed out by the time of its own clock: its picture as RGBA rows and its sound
// as interleaved 16-bit PCM at the rate and channel count the caller asks for. The full-screen movies
// of the player draw the picture and feed the sound to a movie clip; nothing here names an FFmpeg type.
//
// Clock: seconds from the movie's start (the earliest stream's first time stamp is 0). The picture for
// time t is the last frame whose time is at most t (the first frame from t = 0 on); the sound is
// produced continuously from its first time stamp (earlier gaps filled with silence), in the format
// asked for even where the movie's sound changes its channels, sample format or rate part way.
//
// Refusals, at Open (the movie does not play; `error` says why, without any path): bytes no container
// of the list below holds, a file without a picture or sound stream the libraries can decode, a picture
// larger than kMaxMovieSide on a side. Only self-contained containers are read (QuickTime/MPEG-4,
// MPEG program and transport streams, AVI, Matroska/WebM, Ogg): nothing a movie holds can make the
// kit open another file or a URL.
//
// Damage while playing: data the demuxer or a decoder refuses, a file that ends before the length its
// container declares, a time stamp more than a second past that length (which would hold the movie
// until then), or picture and sound so far apart that more than kMaxQueuedPackets packets of one wait
// for the other, end the movie: `GetError` then holds one line saying what, and nothing more is
// decoded. Damage the decoders conceal plays as they give it. FFmpeg's own log is silenced (the caller
// reports).
//
// Cost: a picture is converted to RGBA only when it is the one to show; sound is decoded only as far
// as asked. Not thread-safe: one thread (the player's main thread) calls everything.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kMaxMovieSide = 4096;
constexpr size_t kMaxQueuedPackets = 2048;

struct MovieSoundFormat
{
    int frequency = 22050;
    int channels = 1;
};

class MovieDecoder
{
public:
    // A movie file; null with `error` set when it cannot play.
    static std::unique_ptr<MovieDecoder> OpenFile(const std::string& path, const MovieSoundFormat& sound,
                                                  std::string* error);
    // A movie held in memory (the decoder keeps the bytes).
    static std::unique_ptr<MovieDecoder> OpenBytes(std::vector<uint8_t> bytes, const MovieSoundFormat& sound,
                                                   std::string* error);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    bool HasPicture() const;
    bool HasSound() const;
    // The picture's size in pixels as stored, and as meant to be shown (the pixel aspect applied to its
    // width); 0 without a picture.
    int GetWidth() const;
    int GetHeight() const;
    int GetDisplayWidth() const;
    // The length the container declares, in seconds; 0 when it declares none.
    double GetDeclaredLength() const;

    // The size of the RGBA picture handed out (1..kMaxMovieSide each; the stored size until set).
    void SetPictureSize(int width, int height);
    // Decodes the picture up to `seconds`; true when the picture to show changed.
    bool AdvancePicture(double seconds);
    // width x height x 4 bytes, rows top first; null before the first picture.
    const uint8_t* GetPicture() const;
    int GetPictureWidth() const;
    int GetPictureHeight() const;

    // Appends to `samples` the sound from where the last call ended up to `seconds` (whole decoded
    // pieces, so possibly a little further). Nothing without sound or once it is ignored.
    void DecodeSound(double seconds, std::vector<int16_t>& samples);
    // The sound is not wanted (no audio kit): its packets are dropped and it no longer holds the end.
    void IgnoreSound();
    // Sound samples (per channel) handed out so far.
    uint64_t GetSoundSamplesProduced() const;
    bool IsSoundFinished() const;

    // Every wanted stream is read to its end and `seconds` has reached the end of its last frame.
    bool IsAtEnd(double seconds) const;
    // Empty, or the one line that says why the movie stopped early (then IsAtEnd answers true).
    const std::string& GetError() const;

    struct State;

private:
    explicit MovieDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> m_State;
};
