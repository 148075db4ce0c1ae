// PlatformDependent/iPhonePlayer/iPhoneVideo.h
// Full-screen movies. While a movie plays the player is paused (pause state 2: no frames, no time,
// audio paused) and the shell's frames go to the movie instead (MovieHostFrame); it resumes when the
// movie finishes, fails or is stopped by a touch.
//
// The media player of this edition reads the movie with the movie kit (Platform/Movie, over FFmpeg's
// libraries). A movie file must exist below the application bundle (relative paths below Data/Raw/; a
// path beginning with "/" inside the bundle too; one that climbs out with ".." counts as missing); a
// URL is fetched through the web requests (http and https only) and its bytes read once complete. The
// preload error: a missing file, a failed download, or bytes that are no movie; it is logged and the
// movie ends at once. While it plays, each shell frame shows the background colour and over it the
// movie's picture of that time in the rectangle its scaling value gives (0 its own size, 1 fitted
// whole, 2 filling the view, cropped, 3 stretched to the view; always centred), and its sound plays
// through the audio kit as a movie clip (outside the listener's volume). No controls are drawn. The
// movie ends after its last picture and sound, or at the first damage met in its data, which logs one
// line "Could not play the movie '...': ..." and ends it as its end would.
//
// Both platform variants exist: the newer (the movie view placed over the window at once, the default)
// and the older (the media player driven directly, no earlier than 0.75 s after the last movie ended),
// which the setting QUELT_MOVIE_PLAYER=older picks, read at each PlayMovie. All clocks, the movie's
// own included, are the time since start-up, so under the shell's fixed step they move one step per
// shell frame and a movie plays the same frames in every run.
//
// While the movie's view covers the window, touches reach it instead of the touch table; with control
// value 2 a touch that ends 0.5 s or more after the movie showed stops it. Main thread only.
#pragma once
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"
#include "Runtime/Math/Color.h"

#include <string>

// Plays a movie (control and scaling values 0..3; others count as 0 and 1). Does nothing while a movie
// plays or for an empty path.
void PlayMovie(const std::string& path, const ColorRGBA32& background, unsigned controlMode,
               unsigned scalingMode, bool isURL);

namespace iphone
{
bool IsMoviePlaying();
// Time since start-up when the last movie finished; 0 before any.
double GetLastMovieFinishTime();

// The shell's frame while a movie plays: moves it on (its start delay, preload, picture, sound, end
// and stop) and draws and presents its view while the view shows.
void MovieHostFrame();

// At shutdown: drops a movie still playing (its download too) without resuming the player.
void DropMovieAtShutdown();

// What the movie did in the shell frames since the last call (for the shell's report).
enum MovieFrameState
{
    kNoMovie = 0,
    kMovieHidden = 1, // playing, nothing of it shown (the older variant's start delay or preload)
    kMovieShown = 2,  // its view drawn (the background colour, and the picture once there is one)
    kMovieEnded = 3   // it finished
};
MovieFrameState TakeMovieFrameState();
} // namespace iphone
