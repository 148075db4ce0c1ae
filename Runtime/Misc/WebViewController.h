// Runtime/Misc/WebViewController.h
// The web-page panel: a page shown over the player with a close button. This desktop edition draws
// nothing: the panel keeps the page's bytes (fetched through the web requests of WWW.h, moved on in the
// frame loop's web-stream step) and its frames and button title for whoever asks. A failed load keeps
// the error page instead. Closing resumes the player (pause state 0), also when it was not paused. No
// operation of the player or of the scripting API makes a panel. Main thread only.
#pragma once
#include "Runtime/Math/Rect.h"

#include <string>

class WWW;

class WebViewController
{
public:
    static constexpr const char* kErrorPageFormat =
        "<html><center><font size=+5 color='red'>An error occurred:<br>%s</font></center></html>";

    WebViewController();
    ~WebViewController();
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Shows the panel and starts loading the URL (a load in progress is dropped).
    void Load(const std::string& url);
    // The close button: hides the panel and resumes the player.
    void Action();
    // Moves a finished load into the page (or the error page); true once the page is there.
    bool Update();

    bool IsShown() const { return m_Shown; }
    bool IsLoading() const { return m_Request != nullptr; }
    const std::string& GetPage() const { return m_Page; }
    Rectf GetWebViewFrame() const { return Rectf(0, 16, 320, 432); }
    Rectf GetCloseButtonFrame() const { return Rectf(0, 448, 320, 32); }
    const char* GetCloseButtonTitle() const { return "Close"; }

private:
    void DropRequest();

    WWW* m_Request = nullptr; // holds one reference while loading
    std::string m_Page;
    bool m_Shown = false;
};

// Reserved for the one panel (none is made by the player).
extern WebViewController* gWebViewController;
