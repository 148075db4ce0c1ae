// Classes/InputRecording.h
// A recorded input sequence: touches and accelerometer samples to deliver, per frame, through the
// shell's input entry points. plovex reads one with --input; tests replay the same text in process.
//
// Text format, one record per line; blank lines and lines starting with '#' are ignored:
//   frame N                    the records below belong to frame N (frames count from 1; N never
//                              decreases)
//   touch PHASE ID X Y         one finger: PHASE is began, moved, stationary, ended or cancelled; ID
//                              any integer naming the finger; X Y in view points, origin top left
//   accel X Y Z                one accelerometer sample in g
//   focus lost|gained          the window lost or regained the focus: the player pauses or resumes, as
//                              the windowed shell makes it (through the focus handler below)
//   keyboard text TEXT         the open on-screen keyboard's text so far: the rest of the line after
//                              one space (UTF-8; may be empty)
//   keyboard done              the user finishes the open on-screen keyboard
//   location fix LAT LON ALT H V TIME   a location fix: degrees, metres, horizontal and vertical
//                              accuracy in metres, seconds since 1970 (while updates are started)
//   location fail              the location service fails (while updates are started)
//   page PATH FUNCTION TYPE [VALUE]   a message from the host page to the game object at PATH: TYPE is
//                              int, float, string (the rest of the line after one space) or none
//   key down NAME | key up NAME   a key goes down or up, as a keyboard's would: NAME is the rest of the
//                              line after one space, a name of the input manager's key table
//                              ("w", "space", "left shift"); the key stays held until its up record
// Each touch record is one touch event (that finger changed; all fingers down are the event's set).
// Key records reach the input manager's key states before the frame's input step, so axes, buttons
// and key queries see them as they see a keyboard.
// The record kinds are one table in the reader (keyword, kind, parser); InputRecorder writes the same
// text from a live run (plovex --record) with the table's keywords.
#pragma once
#include "PlatformDependent/iPhonePlayer/PlatformDevice.h"

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What a record line stands for (the reader's table maps each keyword to one).
enum class InputRecordKind
{
    kTouch,
    kAcceleration,
    kFocus,    // `phase` 1 when the focus is gained
    kKeyboard, // `phase` 0 text, 1 done
    kLocation, // `phase` 0 fix, 1 failure
    kPage,     // `text` the path, `function`, `value`
    kKey,      // `key` the key code, `phase` 1 down, 0 up
};

// The record line's keyword of a kind.
const char* InputRecordKeyword(InputRecordKind kind);

struct RecordedInputEvent
{
    InputRecordKind kind = InputRecordKind::kTouch;
    std::string text;   // a keyboard text record's text; a page message's path
    double fix[6] = {}; // a fix: latitude, longitude, altitude, accuracies, time
    std::string function;
    std::string valueType; // int, float, string or none
    int intValue = 0;
    float floatValue = 0.0f;
    std::string value; // a string value
    int key = 0;       // a key record's code (StringToKey)
    int phase = 0;     // touches: 0 began .. 4 cancelled
    int finger = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class InputRecording
{
public:
    // Reads the whole text. On a bad line: prints "plovex: NAME:LINE: not a record: TEXT" to standard
    // error (TEXT the line's first 200 characters, then "... (N bytes)" when it is longer) and answers
    // false (the records before it are kept).
    bool Read(std::istream& in, const std::string& name);
    // Opens the file and reads it; a folder or an unreadable file is reported and answers false.
    bool ReadFile(const std::string& path);

    // Sends the records of the frame (none: nothing) to the input entry points, and the focus records
    // to the focus handler; `now` stamps the touches and samples (seconds of the shell's clock).
    // Fingers stay known between frames.
    void Deliver(int frame, double now);
    // What a focus record calls: with true when the focus is lost (pause), false when it is gained.
    // Without one, focus records are passed over.
    void SetFocusHandler(void (*pause)(bool pause)) { m_Pause = pause; }

    bool IsEmpty() const { return m_Frames.empty(); }
    // Whether any record is an accelerometer sample (the recording then stands for the device).
    bool HasAcceleration() const;
    // The records read, by frame.
    const std::map<int, std::vector<RecordedInputEvent>>& GetFrames() const { return m_Frames; }

private:
    void DeliverTouch(const RecordedInputEvent& event, double now);

    std::map<int, std::vector<RecordedInputEvent>> m_Frames;
    std::map<int, std::unique_ptr<PlatformTouch>> m_Fingers; // fingers down, by recorded ID
    void (*m_Pause)(bool pause) = nullptr;
};

// Writes what a live run's shell delivers as the text above: each touch of a touch event as its own
// record (fingers named 1, 2, ... in the order they began, by the touch's identity), each sample as an
// accel record, under the frame whose input step will see it; keyboard, location and page records as
// above. Numbers are written with nine
// significant digits, so they read back as the same floats. Every record is flushed at once, so a run
// that ends abruptly keeps what it recorded.
class InputRecorder;

// The live run's recorder (plovex --record) of what reaches the player outside its entry points: the
// window's typing into the on-screen keyboard and a replay's keyboard, location and page records.
// `frame` answers the frame whose input step sees what happens now. Null: nothing is recorded.
void SetShellInputRecorder(InputRecorder* recorder, int (*frame)());
// After the shell changed the open keyboard (`wasOpen`: it was open before): records its text, or
// done when the change closed it. A secure keyboard's text is never recorded, only its done.
void RecordShellKeyboardChange(bool wasOpen);
void RecordShellKeyboardChange(int frame, bool wasOpen);

class InputRecorder
{
public:
    explicit InputRecorder(std::ostream& out) : m_Out(out) {}

    void RecordTouches(int frame, const PlatformTouchSet& changed);
    void RecordAcceleration(int frame, float x, float y, float z);
    // A focus change as the shell passes it to the player: `paused` true when the focus was lost.
    void RecordFocus(int frame, bool paused);
    // A key going down or up; codes without a name in the key table are not written.
    void RecordKey(int frame, int key, bool down);
    // The open on-screen keyboard's text so far, and the user finishing it. A text holding a line end
    // (a multi-line keyboard) has no record line: a comment saying so is written instead.
    void RecordKeyboardText(int frame, const std::string& text);
    void RecordKeyboardDone(int frame);
    // A replayed location or page record, written as the reader reads it (other kinds: nothing).
    void RecordReplayed(int frame, const RecordedInputEvent& event);
    // False once a write has failed.
    bool Good() const;

private:
    void BeginFrame(int frame);

    std::ostream& m_Out;
    int m_Frame = 0;
    int m_NextFinger = 1;
    std::map<const PlatformTouch*, int> m_Fingers; // fingers down, by identity
};
