#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"

#include "Runtime/Misc/DelayedCallManager.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace
{
constexpr int kFirstOrientation = 1;
constexpr int kOrientationCount = 4;
constexpr unsigned kKeyboardTypeCount = 8;
// Whether the input line may be hidden, per keyboard type: the number pad, phone pad and name phone
// pad always show it.
constexpr bool kHiddenInputKeyboardTypes[kKeyboardTypeCount] = {true,  true,  true,  true,
                                                                false, false, false, true};

// The one keyboard of the process.
struct KeyboardState
{
    KeyboardOnScreen* owner = nullptr; // the script keyboard that is open; null when closed or gone
    std::string text;                  // the open keyboard's text
    bool active = false;
    bool done = false;
    bool visible = false;
    bool showPending = false; // opened: becomes visible at the next shell frame
    bool inputHidden = false;
    bool inputLineShown = true;
    bool multiline = false;
    bool secure = false;
    Rectf area;
    float viewWidth = 320.0f;
    float viewHeight = 480.0f;
    // Indexed by orientation - 1.
    bool autorotate[kOrientationCount] = {true, true, true, true};
};

KeyboardState s_Keyboard;
// The keyboards alive, for the waits that outlive theirs.
std::set<const KeyboardOnScreen*> s_LiveKeyboards;

struct KeyboardWait
{
    const KeyboardOnScreen* keyboard = nullptr;
    KeyboardOnScreen::DoneFunction* function = nullptr;
    void* userData = nullptr;
    KeyboardOnScreen::CleanupFunction* cleanup = nullptr;
    // The wait's identity: a record freed while its function runs may give its address to a new one.
    uint64_t serial = 0;
};

uint64_t s_LastWaitSerial = 0;

// Matches the wait whose serial `matchData` points at.
bool MatchesWait(void* callUserData, void* matchData)
{
    return static_cast<KeyboardWait*>(callUserData)->serial == *static_cast<const uint64_t*>(matchData);
}

void CleanupWait(void* record)
{
    KeyboardWait* wait = static_cast<KeyboardWait*>(record);
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    delete wait;
}

bool IsScreenOrientation(int orientation)
{
    return orientation >= kFirstOrientation && orientation < kFirstOrientation + kOrientationCount;
}

// The platform keyboard going away: no area, not visible, not active.
void KeyboardWillHide()
{
    s_Keyboard.area = Rectf();
    s_Keyboard.active = false;
    s_Keyboard.visible = false;
    s_Keyboard.showPending = false;
}

// Closing in any way: the text stays with its keyboard, and done is set.
void CloseOpenKeyboard()
{
    KeyboardWillHide();
    s_Keyboard.done = true;
    s_Keyboard.owner = nullptr;
}

// Removes the last UTF-8 character.
void DropLastCharacter(std::string& text)
{
    while (!text.empty())
    {
        const unsigned char last = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((last & 0xC0) != 0x80)
            break;
    }
}
} // namespace

KeyboardOnScreen::KeyboardOnScreen(const std::string& text, unsigned type, bool autocorrection,
                                   bool multiline, bool secure, bool alert, const std::string& placeholder)
    : m_Text(text), m_Placeholder(placeholder), m_Type(type < kKeyboardTypeCount ? type : 0),
      m_Autocorrection(autocorrection), m_Multiline(multiline), m_Secure(secure), m_Alert(alert)
{
    s_LiveKeyboards.insert(this);
    Show();
}

KeyboardOnScreen::~KeyboardOnScreen()
{
    s_LiveKeyboards.erase(this);
    if (s_Keyboard.owner == this)
        s_Keyboard.owner = nullptr;
}

void KeyboardOnScreen::Init(float viewWidth, float viewHeight)
{
    if (viewWidth > 0.0f && viewHeight > 0.0f)
    {
        s_Keyboard.viewWidth = viewWidth;
        s_Keyboard.viewHeight = viewHeight;
    }
}

void KeyboardOnScreen::Show()
{
    if (s_Keyboard.active)
        Hide();
    s_Keyboard.owner = this;
    s_Keyboard.text = m_Text;
    s_Keyboard.multiline = m_Multiline;
    s_Keyboard.secure = m_Secure;
    s_Keyboard.inputLineShown =
        !(s_Keyboard.inputHidden && !m_Multiline && kHiddenInputKeyboardTypes[m_Type]);
    s_Keyboard.done = false;
    s_Keyboard.active = true;
    s_Keyboard.visible = false;
    s_Keyboard.showPending = true;
    m_Done = false;
}

void KeyboardOnScreen::Close()
{
    m_Text = s_Keyboard.text;
    m_Done = true;
    CloseOpenKeyboard();
}

void KeyboardOnScreen::setActive(bool active)
{
    if (active)
        Show();
    else if (s_Keyboard.owner == this)
        Close();
}

void KeyboardOnScreen::setText(const std::string& text)
{
    m_Text = text;
    if (s_Keyboard.owner == this)
        s_Keyboard.text = text;
}

const std::string& KeyboardOnScreen::getText() const
{
    return s_Keyboard.owner == this ? s_Keyboard.text : m_Text;
}

bool KeyboardOnScreen::isActive() const
{
    return s_Keyboard.owner == this && s_Keyboard.active;
}

bool KeyboardOnScreen::isDone() const
{
    return s_Keyboard.owner == this ? s_Keyboard.done : m_Done;
}

bool KeyboardOnScreen::IsInputLineShown()
{
    return s_Keyboard.inputLineShown;
}

bool KeyboardOnScreen::IsVisible()
{
    return s_Keyboard.visible;
}

Rectf KeyboardOnScreen::GetRect()
{
    return s_Keyboard.area;
}

void KeyboardOnScreen::setInputHidden(bool hidden)
{
    s_Keyboard.inputHidden = hidden;
}

bool KeyboardOnScreen::isInputHidden()
{
    return s_Keyboard.inputHidden;
}

bool KeyboardOnScreen::GetAutorotateToScreenOrientation(int orientation)
{
    return IsScreenOrientation(orientation) && s_Keyboard.autorotate[orientation - kFirstOrientation];
}

void KeyboardOnScreen::SetAutorotateToScreenOrientation(int orientation, bool enabled)
{
    if (IsScreenOrientation(orientation))
        s_Keyboard.autorotate[orientation - kFirstOrientation] = enabled;
}

void KeyboardOnScreen::Hide()
{
    if (!s_Keyboard.active)
        return;
    if (s_Keyboard.owner != nullptr)
        s_Keyboard.owner->Close();
    else
        CloseOpenKeyboard();
}

void KeyboardOnScreen::ShellFrame()
{
    if (!s_Keyboard.active || !s_Keyboard.showPending)
        return;
    s_Keyboard.showPending = false;
    s_Keyboard.visible = true;
    const float height = std::min(kKeyboardHeight, s_Keyboard.viewHeight);
    s_Keyboard.area = Rectf(0.0f, s_Keyboard.viewHeight - height, s_Keyboard.viewWidth, height);
}

void KeyboardOnScreen::ShellSetText(const std::string& text)
{
    if (s_Keyboard.active)
        s_Keyboard.text = text;
}

void KeyboardOnScreen::ShellTypeText(const std::string& text)
{
    if (s_Keyboard.active)
        s_Keyboard.text += text;
}

void KeyboardOnScreen::ShellBackspace()
{
    if (s_Keyboard.active)
        DropLastCharacter(s_Keyboard.text);
}

void KeyboardOnScreen::ShellReturn()
{
    if (!s_Keyboard.active)
        return;
    if (s_Keyboard.multiline)
        s_Keyboard.text += '\n';
    else
        ShellFinish();
}

void KeyboardOnScreen::ShellFinish()
{
    if (s_Keyboard.active)
        Hide();
}

bool KeyboardOnScreen::ShellRecordableText(std::string& text)
{
    if (!s_Keyboard.active || s_Keyboard.secure)
        return false;
    text = s_Keyboard.text;
    return true;
}

bool KeyboardOnScreen::IsOpen()
{
    return s_Keyboard.active;
}

void KeyboardOnScreen::CallWhenDone(DoneFunction* function, Object* object, void* userData,
                                    CleanupFunction* cleanup)
{
    KeyboardWait* wait = new KeyboardWait();
    wait->keyboard = this;
    wait->function = function;
    wait->userData = userData;
    wait->cleanup = cleanup;
    wait->serial = ++s_LastWaitSerial;
    CallDelayed(&KeyboardOnScreen::DelayedCallback, PPtr<Object>(object), 0.0f, wait, -1.0f, &CleanupWait,
                kRunDynamicFrameRate | kWaitForNextFrame);
}

void KeyboardOnScreen::DelayedCallback(Object* object, void* waitRecord)
{
    KeyboardWait* wait = static_cast<KeyboardWait*>(waitRecord);
    const bool alive = s_LiveKeyboards.count(wait->keyboard) != 0;
    if (alive && !wait->keyboard->isActive())
        return;
    // Taken before the call: the function may destroy the object, and the record with it.
    const PPtr<Object> target(object);
    uint64_t serial = wait->serial;
    wait->function(object, wait->userData);
    // A wait already cancelled (its object gone, its coroutines stopped) is not found again.
    CancelCallDelayed(target, &KeyboardOnScreen::DelayedCallback, &MatchesWait, &serial);
}
