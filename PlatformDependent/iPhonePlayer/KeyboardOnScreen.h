// PlatformDependent/iPhonePlayer/KeyboardOnScreen.h
// The on-screen keyboard. A script keyboard (one KeyboardOnScreen) opens the one keyboard of the
// process with its kind and options; the text, the done, active and visible flags and the covered area
// are read back by polling. One keyboard is open at a time: opening another closes the open one.
//
// This desktop edition draws nothing and has no composition string. What the user types arrives
// through the shell: headless from input-file records (the text so far, and done), in a window from
// SDL2 text input (typed text, Backspace; Return ends a single-line keyboard and adds a line end to a
// multi-line one, whose end is Escape). The keyboard becomes visible in the shell's frame after the one
// that opened it (ShellFrame); its area is then ours: a band across the bottom of the view,
// kKeyboardHeight points high (zero while not visible).
//
// Every way of closing sets done: the user finishing, setActive(false), Hide (a level load), or another
// keyboard opening. A keyboard that is closed keeps the text it had at its closing, also when another
// opens later (each script keyboard answers its own text and done once it is not the open one).
// The text is kept only in memory, never logged, and no history is kept.
//
// Shared settings: the input-hidden option (keyboards opened later), and per screen orientation (1
// portrait, 2 portrait upside down, 3 landscape left, 4 landscape right) whether a keyboard may turn to
// it, all four on at start; an orientation outside 1..4 reads false and its setting is ignored.
// Main thread only.
#pragma once
#include "Runtime/Math/Rect.h"

class Object;

#include <string>

class KeyboardOnScreen
{
public:
    static constexpr float kKeyboardHeight = 216.0f; // view points

    // Opens the keyboard with these options (type 0..7; others count as 0).
    KeyboardOnScreen(const std::string& text, unsigned type, bool autocorrection, bool multiline, bool secure,
                     bool alert, const std::string& placeholder);
    // Leaves the keyboard as it is (open or not).
    ~KeyboardOnScreen();
    KeyboardOnScreen(const KeyboardOnScreen&) = delete;
    KeyboardOnScreen& operator=(const KeyboardOnScreen&) = delete;

    // The start-up's set-up: the view size in points that the area is laid out in.
    static void Init(float viewWidth, float viewHeight);

    // True: opens this keyboard again with its options and its text; false: closes it when it is open.
    void setActive(bool active);
    void setText(const std::string& text);
    // The open keyboard's text is the shared one; the reference lasts until the next change.
    const std::string& getText() const;
    bool isActive() const;
    bool isDone() const;
    const std::string& GetPlaceholder() const { return m_Placeholder; }
    bool IsMultiline() const { return m_Multiline; }
    bool IsSecure() const { return m_Secure; }
    bool IsAutocorrecting() const { return m_Autocorrection; }
    unsigned GetType() const { return m_Type; }
    // Whether the open keyboard shows its input line (decided at opening).
    static bool IsInputLineShown();

    static bool IsVisible();
    static Rectf GetRect();
    static void setInputHidden(bool hidden);
    static bool isInputHidden();
    static bool GetAutorotateToScreenOrientation(int orientation);
    static void SetAutorotateToScreenOrientation(int orientation, bool enabled);
    // Closes the open keyboard (a new level starts loading).
    static void Hide();

    // The shell's side, once per frame before the input step: an opened keyboard becomes visible.
    static void ShellFrame();
    // What the user did to the open keyboard (nothing when none is open).
    static void ShellSetText(const std::string& text);  // the text so far
    static void ShellTypeText(const std::string& text); // typed characters (UTF-8), appended
    static void ShellBackspace();                       // removes the last character
    static void ShellReturn();                          // single line: finishes; multi-line: a line end
    static void ShellFinish();                          // the done button
    // Whether a keyboard is open (the shell then starts its text input).
    static bool IsOpen();
    // The open keyboard's text for the shell's input recording (plovex --record); false when none is
    // open or it is secure: a secure keyboard's text is never written out.
    static bool ShellRecordableText(std::string& text);

    // Calls `function` (object, userData) once this keyboard reports itself active, polled once per
    // frame after Update by a delayed call aimed at `object`; `cleanup` (may be null) runs on userData
    // when the wait ends: after the call, on a cancel, or when the object is gone. A keyboard deleted
    // while waited on ends the wait as if it were active.
    typedef void DoneFunction(Object* object, void* userData);
    typedef void CleanupFunction(void* userData);
    void CallWhenDone(DoneFunction* function, Object* object, void* userData, CleanupFunction* cleanup);
    // The delayed call's callback (a coroutine stop cancels it by this name).
    static void DelayedCallback(Object* object, void* waitRecord);

private:
    void Show();
    void Close();

    std::string m_Text; // the text while not open; the open one's is the shared text
    std::string m_Placeholder;
    unsigned m_Type = 0;
    bool m_Autocorrection = true;
    bool m_Multiline = false;
    bool m_Secure = false;
    bool m_Alert = false;
    bool m_Done = false;
};
