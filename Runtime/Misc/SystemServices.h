// Runtime/Misc/SystemServices.h
// Small services of the device that scripts reach: opening a URL in the system, vibrating, and the
// queue of requested screenshots.
//
// OpenURL hands only http:, https: and mailto: URLs (scheme in any letter case, no control bytes) to
// the opener; anything else is dropped without a report, as an unparsable URL is. The default opener
// starts "xdg-open" with the URL as its one argument, directly (no shell), and does not wait for it.
// Tests install a recording opener.
//
// Vibrate counts the requests and passes each to the installed handler (the desktop shell has no
// motor: without a handler only the count changes).
//
// QueueScreenshot takes a file name relative to the persistent data path (subfolders allowed; no
// absolute path, no "." or ".." component, no empty component, no NUL) and queues the full path in
// place of any earlier request of the frame (the last one wins); a refused name is logged and
// nothing is queued. Drawing and writing the queued screenshots belongs to
// the render loop, whose capture (the player loop's PlayerLoopHooks::updateCaptureScreenshot) takes the
// queue every frame and says so with SetScreenshotCaptureInstalled; until one does, a request is
// logged and refused, so the queue never grows without a taker. Main thread only.
#pragma once
#include <string>
#include <vector>

typedef void (*URLOpener)(const std::string& url);
typedef void (*VibrationHandler)();

// Whether OpenURL would pass `url` on.
bool IsOpenableURL(const std::string& url);
void OpenURL(const std::string& url);
// Null restores the default opener.
void SetURLOpener(URLOpener opener);

void Vibrate();
int GetVibrationCount();
void SetVibrationHandler(VibrationHandler handler);

// Whether `name` is an acceptable screenshot name (see above).
bool IsValidScreenshotName(const std::string& name);
// Queues persistent data path + "/" + name, replacing the request queued before; false (after logging) when
// the name is refused, there is no persistent data path or no capture takes the queue.
bool QueueScreenshot(const std::string& name);
// The capture that takes the queue every frame announces itself (false again: requests are refused).
void SetScreenshotCaptureInstalled(bool installed);
// The queued path (empty when none); the queue is emptied.
std::string TakeQueuedScreenshot();
