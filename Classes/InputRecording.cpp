/*
 * Reads, replays and writes input as lines of text, one record per line under "frame" headings.
 * Read parses each line through the table of record kinds into m_Frames, and Deliver later hands
 * one frame's events, in file order, to the same entry points that live input uses. InputRecorder
 * writes the same format back, so the parsers and the Record methods must change together. A
 * recorder set as the shell's also receives the keyboard, location and page events that Deliver
 * replays.
 */
#include "Classes/InputRecording.h"

#include "PlatformDependent/iPhonePlayer/InputEntryPoints.h"
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "PlatformDependent/iPhonePlayer/LocationService.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/WebScripting.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace
{
// The index is the touch's phase number, used both to parse and to write, so the order is fixed.
// Phases 3 and 4 end a finger.
const char* const kPhases[] = {"began", "moved", "stationary", "ended", "cancelled"};

bool ParsePhase(const std::string& name, int& phase)
{
    for (int i = 0; i < 5; ++i)
        if (name == kPhases[i])
        {
            phase = i;
            return true;
        }
    return false;
}

// The rest of `line` after `word` and one space ("" when the line ends there); `in` then counts as
// read to the end.
std::string RestOfLineAfter(const std::string& line, size_t searchFrom, const char* word,
                            std::istringstream& in)
{
    const size_t found = line.find(word, searchFrom);
    // Read refuses a line with words left over. Marking the stream as ended makes that check find
    // nothing, since the free text has been taken from `line` instead.
    in.setstate(std::ios::eofbit);
    if (found == std::string::npos)
        return std::string();
    const size_t at = found + std::strlen(word);
    // Only one separator is dropped: "keyboard text  hi" with two blanks gives " hi". When the
    // line ends right after that separator, substr starts at the line's size and gives an empty
    // string.
    return at < line.size() ? line.substr(at + 1) : std::string();
}

// Each parser reads what follows the keyword; false for a malformed record.
bool ParseTouch(std::istringstream& in, const std::string&, RecordedInputEvent& event)
{
    std::string phase;
    // The phase name is looked up only after all four fields have been read, so a short line fails
    // before it.
    return (in >> phase >> event.finger >> event.x >> event.y) && ParsePhase(phase, event.phase);
}

bool ParseAcceleration(std::istringstream& in, const std::string&, RecordedInputEvent& event)
{
    return static_cast<bool>(in >> event.x >> event.y >> event.z);
}

bool ParseFocus(std::istringstream& in, const std::string&, RecordedInputEvent& event)
{
    std::string change;
    const bool ok = static_cast<bool>(in >> change) && (change == "lost" || change == "gained");
    // 1 means gained and 0 lost; Deliver pauses the player on 0.
    event.phase = change == "gained" ? 1 : 0;
    return ok;
}

bool ParseKeyboard(std::istringstream& in, const std::string& line, RecordedInputEvent& event)
{
    std::string what;
    const bool ok = static_cast<bool>(in >> what) && (what == "text" || what == "done");
    // 0 carries new text, 1 finishes the keyboard.
    event.phase = what == "done" ? 1 : 0;
    // The text is the rest of the line after one space, blanks and all.
    if (ok && event.phase == 0)
        event.text = RestOfLineAfter(line, line.find("keyboard") + 8, "text", in);
    return ok;
}

bool ParseLocation(std::istringstream& in, const std::string&, RecordedInputEvent& event)
{
    std::string what;
    bool ok = static_cast<bool>(in >> what) && (what == "fix" || what == "fail");
    event.phase = what == "fail" ? 1 : 0;
    // A fix needs all six numbers, and the first one that does not parse ends the loop with a
    // refusal. A failure reads none, so numbers after "fail" are left over and Read refuses the
    // line.
    for (int i = 0; ok && event.phase == 0 && i < 6; ++i)
        ok = static_cast<bool>(in >> event.fix[i]);
    return ok;
}

bool ParsePage(std::istringstream& in, const std::string& line, RecordedInputEvent& event)
{
    if (!(in >> event.text >> event.function >> event.valueType))
        return false;
    // The text is the rest of the line after one space, blanks and all.
    if (event.valueType == "string")
    {
        event.value = RestOfLineAfter(line, line.find(event.function), " string", in);
        return true;
    }
    if (event.valueType == "int")
        return static_cast<bool>(in >> event.intValue);
    if (event.valueType == "float")
        return static_cast<bool>(in >> event.floatValue);
    // "none" has no value to read; any other type word makes the record malformed.
    return event.valueType == "none";
}

bool ParseKey(std::istringstream& in, const std::string& line, RecordedInputEvent& event)
{
    std::string change;
    if (!(in >> change) || (change != "down" && change != "up"))
        return false;
    // 1 is down and 0 is up, as Deliver expects.
    event.phase = change == "down" ? 1 : 0;
    // Names hold blanks ("left shift"): the name is the rest of the line after one space.
    const std::string name = RestOfLineAfter(line, line.find("key") + 3, change.c_str(), in);
    event.key = StringToKey(name);
    // A code of 0 stands for a name that is not known, so a misspelt key is refused when the file
    // is read instead of being dropped during replay.
    return event.key != 0;
}

// A refused line is echoed up to its first 200 characters (UTF-8, never cut inside one), so that a
// huge line does not flood the console; a longer one ends in "..." and its length.
constexpr size_t kEchoedCharacters = 200;

std::string EchoOf(const std::string& line)
{
    size_t end = 0;
    for (size_t characters = 0; end < line.size() && characters < kEchoedCharacters; ++characters)
    {
        ++end;
        // UTF-8 continuation bytes have the top bits 10, so masking with 0xc0 leaves 0x80. They
        // are taken along with their lead byte: 0xC3 0xA9 counts as one character and is kept
        // whole.
        while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80)
            ++end;
    }
    if (end == line.size())
        return line;
    // A line of 300 ASCII characters is echoed as its first 200 followed by "... (300 bytes)". The
    // length is in bytes, while the limit counts characters.
    return line.substr(0, end) + "... (" + std::to_string(line.size()) + " bytes)";
}

// One row serves both directions: Read finds the parser by keyword, and InputRecordKeyword finds
// the keyword by kind for the recorder. A new kind needs a row here and a case in Deliver.
struct InputRecordKindEntry
{
    const char* keyword;
    InputRecordKind kind;
    bool (*parse)(std::istringstream& in, const std::string& line, RecordedInputEvent& event);
};

// Every record kind the reader knows; "frame" is no record but the heading of the records below it.
const InputRecordKindEntry kInputRecordKinds[] = {
    {"touch", InputRecordKind::kTouch, &ParseTouch},
    {"accel", InputRecordKind::kAcceleration, &ParseAcceleration},
    {"focus", InputRecordKind::kFocus, &ParseFocus},
    {"keyboard", InputRecordKind::kKeyboard, &ParseKeyboard},
    {"location", InputRecordKind::kLocation, &ParseLocation},
    {"page", InputRecordKind::kPage, &ParsePage},
    {"key", InputRecordKind::kKey, &ParseKey},
};
} // namespace

const char* InputRecordKeyword(InputRecordKind kind)
{
    for (const InputRecordKindEntry& entry : kInputRecordKinds)
        if (entry.kind == kind)
            return entry.keyword;
    // Reached only by a kind that has no row in the table.
    return "";
}

bool InputRecording::ReadFile(const std::string& path)
{
    // A folder opens like a file and then reads as nothing: it would pass for an empty recording.
    std::error_code error;
    // The overload with an error code does not throw. For a path that does not exist it answers
    // false, and the failed open below reports the problem.
    if (std::filesystem::is_directory(path, error))
    {
        std::fprintf(stderr, "plovex: the input file %s is a folder\n", path.c_str());
        return false;
    }
    std::ifstream file(path);
    if (!file)
    {
        std::fprintf(stderr, "plovex: cannot open the input file %s\n", path.c_str());
        return false;
    }
    if (!Read(file, path))
        return false;
    // The line loop in Read ends in the same way at the end of the file and at a read error, so
    // only the stream's bad bit tells a complete recording from a broken one.
    if (file.bad())
    {
        std::fprintf(stderr, "plovex: cannot read the input file %s\n", path.c_str());
        return false;
    }
    return true;
}

bool InputRecording::Read(std::istream& input, const std::string& name)
{
    std::string line;
    int lineNumber = 0;
    // Records above the first heading belong to frame 1.
    int frame = 1;
    while (std::getline(input, line))
    {
        ++lineNumber;
        std::istringstream in(line);
        std::string keyword;
        // Blank lines and comment lines are skipped but still counted, so that reported line
        // numbers match the file.
        if (!(in >> keyword) || keyword[0] == '#')
            continue;
        RecordedInputEvent event;
        bool ok = false;
        bool isRecord = false;
        if (keyword == "frame")
        {
            int next = 0;
            // Headings may repeat a frame but not go back: after "frame 3", "frame 5" is accepted
            // and "frame 2" is refused.
            ok = static_cast<bool>(in >> next) && next >= frame;
            if (ok)
                frame = next;
        }
        else
        {
            for (const InputRecordKindEntry& entry : kInputRecordKinds)
                if (keyword == entry.keyword)
                {
                    event.kind = entry.kind;
                    ok = entry.parse(in, line, event);
                    isRecord = true;
                    break;
                }
        }
        std::string rest;
        // A valid record with extra words is refused as well, such as "focus lost now". Records
        // from earlier lines are already in m_Frames by then.
        if (!ok || (in >> rest))
        {
            std::fprintf(stderr, "plovex: %s:%d: not a record: %s\n", name.c_str(), lineNumber,
                         EchoOf(line).c_str());
            return false;
        }
        if (isRecord)
            m_Frames[frame].push_back(event);
    }
    return true;
}

namespace
{
// The host page's message of a `page` record, appended to the scripts' queue.
void DeliverPageMessage(const RecordedInputEvent& event)
{
    // A "none" record matches no branch below and sends the value as constructed.
    VariantValue value;
    if (event.valueType == "int")
    {
        value.type = VariantValue::kInt;
        value.intValue = event.intValue;
    }
    else if (event.valueType == "float")
    {
        value.type = VariantValue::kFloat;
        value.floatValue = event.floatValue;
    }
    else if (event.valueType == "string")
    {
        value.type = VariantValue::kString;
        value.stringValue = event.value;
    }
    WebScripting::Get().AppendMessage(event.text, event.function, value);
}
} // namespace

void InputRecording::DeliverTouch(const RecordedInputEvent& event, double now)
{
    // Each recorded finger number owns one heap object, so the touch keeps its address from its
    // first event to its last, even as other fingers come and go. The input layer tells touches
    // apart by that address.
    std::unique_ptr<PlatformTouch>& finger = m_Fingers[event.finger];
    if (finger == nullptr)
    {
        finger = std::make_unique<PlatformTouch>();
        // Set before the copy below, so that a new finger's previous location equals its location
        // and it starts without a jump.
        finger->location = Vector2f(event.x, event.y);
    }
    finger->previousLocation = finger->location;
    finger->location = Vector2f(event.x, event.y);
    finger->phase = event.phase;
    finger->tapCount = 1;
    finger->timestamp = now;

    PlatformTouchSet changed{finger.get()};
    PlatformTouchSet all;
    // The set includes a finger that is ending now, since it is removed only after the call.
    for (const auto& entry : m_Fingers)
        all.push_back(entry.second.get());
    switch (event.phase)
    {
    case 0:
        QueltSendTouchesBegin(changed, all);
        break;
    case 3:
        QueltSendTouchesEnded(changed, all);
        break;
    case 4:
        QueltSendTouchesCancelled(changed, all);
        break;
    // Moved and stationary touches share this entry point; the phase in the touch tells them
    // apart.
    default:
        QueltSendTouchesMoved(changed, all);
        break;
    }
    // Must follow the calls above, because both sets hold raw pointers to this touch. A later
    // event with the same number then gets a new object.
    if (event.phase >= 3)
        m_Fingers.erase(event.finger);
}

namespace
{
// Borrowed, not owned: the recorder must be unset here before it is destroyed. Null means that
// nothing is recorded.
InputRecorder* s_ShellRecorder = nullptr;
int (*s_ShellRecorderFrame)() = nullptr;
} // namespace

void SetShellInputRecorder(InputRecorder* recorder, int (*frame)())
{
    s_ShellRecorder = recorder;
    s_ShellRecorderFrame = frame;
}

void RecordShellKeyboardChange(bool wasOpen)
{
    // For callers that do not know the frame number; it is asked from the function given with the
    // recorder.
    if (s_ShellRecorder != nullptr && s_ShellRecorderFrame != nullptr)
        RecordShellKeyboardChange(s_ShellRecorderFrame(), wasOpen);
}

void RecordShellKeyboardChange(int frame, bool wasOpen)
{
    // `wasOpen` is the state before the change. A keyboard that was already closed has nothing to
    // record.
    if (s_ShellRecorder == nullptr || !wasOpen)
        return;
    std::string text;
    // Text is tried first. "done" is written only when there is no recordable text and the
    // keyboard has closed; if it is still open, nothing is written.
    if (KeyboardOnScreen::ShellRecordableText(text))
        s_ShellRecorder->RecordKeyboardText(frame, text);
    else if (!KeyboardOnScreen::IsOpen())
        s_ShellRecorder->RecordKeyboardDone(frame);
}

void InputRecording::Deliver(int frame, double now)
{
    // Looked up without inserting, and the events stay stored after delivery.
    auto found = m_Frames.find(frame);
    if (found == m_Frames.end())
        return;
    for (const RecordedInputEvent& event : found->second)
    {
        switch (event.kind)
        {
        case InputRecordKind::kTouch:
            DeliverTouch(event, now);
            break;
        case InputRecordKind::kAcceleration:
            QueltDidAccelerate(event.x, event.y, event.z, now);
            break;
        case InputRecordKind::kFocus:
            // Phase 0, focus lost, pauses; phase 1 resumes.
            if (m_Pause != nullptr)
                m_Pause(event.phase == 0);
            break;
        case InputRecordKind::kKeyboard:
        {
            // Must be read before the change, since finishing can close the keyboard and the
            // recorder needs the earlier state.
            const bool wasOpen = KeyboardOnScreen::IsOpen();
            if (event.phase == 0)
                KeyboardOnScreen::ShellSetText(event.text);
            else
                KeyboardOnScreen::ShellFinish();
            RecordShellKeyboardChange(frame, wasOpen);
            break;
        }
        case InputRecordKind::kLocation:
            if (event.phase == 0)
                iphone::LocationService::DeliverFix(event.fix[0], event.fix[1], event.fix[2], event.fix[3],
                                                    event.fix[4], event.fix[5]);
            else
                iphone::LocationService::DeliverFailure();
            // Copied from the event itself, so the new recording holds the same six values or the
            // same failure.
            if (s_ShellRecorder != nullptr)
                s_ShellRecorder->RecordReplayed(frame, event);
            break;
        case InputRecordKind::kPage:
            DeliverPageMessage(event);
            if (s_ShellRecorder != nullptr)
                s_ShellRecorder->RecordReplayed(frame, event);
            break;
        case InputRecordKind::kKey:
            // Without an input manager the key change is dropped.
            if (InputManager* input = GetInputManager())
                input->SetKeyState(event.key, event.phase == 1);
            break;
        }
    }
}

bool InputRecording::HasAcceleration() const
{
    for (const auto& frame : m_Frames)
        for (const RecordedInputEvent& event : frame.second)
            if (event.kind == InputRecordKind::kAcceleration)
                return true;
    return false;
}

namespace
{
std::string Number(float value)
{
    char text[32];
    // Nine significant digits are enough for a float to read back as exactly the same value: 0.1f
    // is written as 0.100000001.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
    return text;
}
} // namespace

void InputRecorder::BeginFrame(int frame)
{
    // Several records of one frame share a heading. Callers must pass frame numbers that do not go
    // down, or Read will refuse the file.
    if (frame == m_Frame)
        return;
    m_Frame = frame;
    m_Out << "frame " << frame << '\n';
}

void InputRecorder::RecordTouches(int frame, const PlatformTouchSet& changed)
{
    for (const PlatformTouch* touch : changed)
    {
        // The phase indexes kPhases below, so values outside 0 to 4 are skipped.
        if (touch == nullptr || touch->phase < 0 || touch->phase > 4)
            continue;
        // Live touches are known by address, but the file names them by number. A touch that
        // begins takes a fresh number even if its address is already listed, so two presses at one
        // address stay two fingers.
        auto found = m_Fingers.find(touch);
        // A finger first seen moving (it began before the recording) still gets a name of its own.
        if (touch->phase == 0 || found == m_Fingers.end())
            found = m_Fingers.insert_or_assign(touch, m_NextFinger++).first;
        BeginFrame(frame);
        m_Out << InputRecordKeyword(InputRecordKind::kTouch) << ' ' << kPhases[touch->phase] << ' '
              << found->second << ' ' << Number(touch->location.x) << ' ' << Number(touch->location.y)
              << '\n';
        // Forgotten after its last line, so that a later touch at the same address is not taken
        // for this one.
        if (touch->phase >= 3)
            m_Fingers.erase(found);
    }
    // Flushed on every call, so that finished lines are not left in the stream's buffer if the run
    // ends abruptly.
    m_Out.flush();
}

void InputRecorder::RecordAcceleration(int frame, float x, float y, float z)
{
    BeginFrame(frame);
    m_Out << InputRecordKeyword(InputRecordKind::kAcceleration) << ' ' << Number(x) << ' ' << Number(y) << ' '
          << Number(z) << '\n';
    m_Out.flush();
}

void InputRecorder::RecordFocus(int frame, bool paused)
{
    BeginFrame(frame);
    m_Out << InputRecordKeyword(InputRecordKind::kFocus) << ' ' << (paused ? "lost" : "gained") << '\n';
    m_Out.flush();
}

void InputRecorder::RecordKey(int frame, int key, bool down)
{
    const std::string name = KeyToString(key);
    // A key without a name could not be read back, so nothing is written, not even a frame
    // heading.
    if (name.empty())
        return;
    BeginFrame(frame);
    m_Out << InputRecordKeyword(InputRecordKind::kKey) << ' ' << (down ? "down " : "up ") << name << '\n';
    m_Out.flush();
}

void InputRecorder::RecordKeyboardText(int frame, const std::string& text)
{
    // Written even when the text cannot be recorded; the note then stands under its frame, and
    // Read skips it as a comment.
    BeginFrame(frame);
    // The reader takes the text to the line's end: a line end inside would end it early.
    if (text.find_first_of("\r\n") != std::string::npos)
        m_Out << "# the keyboard's text holds a line end: not recorded\n";
    else
        m_Out << InputRecordKeyword(InputRecordKind::kKeyboard) << " text " << text << '\n';
    m_Out.flush();
}

void InputRecorder::RecordKeyboardDone(int frame)
{
    BeginFrame(frame);
    m_Out << InputRecordKeyword(InputRecordKind::kKeyboard) << " done\n";
    m_Out.flush();
}

// Writes location and page events only; for other kinds it just flushes the stream.
void InputRecorder::RecordReplayed(int frame, const RecordedInputEvent& event)
{
    if (event.kind == InputRecordKind::kLocation)
    {
        BeginFrame(frame);
        m_Out << InputRecordKeyword(event.kind);
        if (event.phase == 0)
        {
            m_Out << " fix";
            for (double value : event.fix)
            {
                char text[40];
                // Seventeen significant digits bring a double back exactly, where the nine used
                // for floats would lose precision.
                std::snprintf(text, sizeof(text), "%.17g", value);
                m_Out << ' ' << text;
            }
        }
        else
            m_Out << " fail";
        m_Out << '\n';
    }
    else if (event.kind == InputRecordKind::kPage)
    {
        BeginFrame(frame);
        m_Out << InputRecordKeyword(event.kind) << ' ' << event.text << ' ' << event.function << ' '
              << event.valueType;
        // The value follows its type after one blank, which is what ParsePage expects. "none" ends
        // the line at the type.
        if (event.valueType == "int")
            m_Out << ' ' << event.intValue;
        else if (event.valueType == "float")
            m_Out << ' ' << Number(event.floatValue);
        else if (event.valueType == "string")
            m_Out << ' ' << event.value;
        m_Out << '\n';
    }
    m_Out.flush();
}

bool InputRecorder::Good() const
{
    // A failed write leaves its mark on the stream, so one check after recording also covers
    // earlier lines.
    return m_Out.good();
}
