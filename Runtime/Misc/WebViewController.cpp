/*
 * Holds at most one page request: Load replaces it, and repeated Update calls wait for it and turn
 * its result into page text.
 */
#include "Runtime/Misc/WebViewController.h"

#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Utilities/StringUtilities.h"

WebViewController* gWebViewController = nullptr;

WebViewController::WebViewController() = default;

WebViewController::~WebViewController()
{
    DropRequest();
}

void WebViewController::DropRequest()
{
    if (m_Request != nullptr)
        m_Request->Release();
    // Cleared so that a later call, such as the destructor's, does not release it twice.
    m_Request = nullptr;
}

void WebViewController::Load(const std::string& url)
{
    DropRequest();
    m_Shown = true;
    m_Page.clear();
    m_Request = WWW::Create(url.c_str(), nullptr, -1, WWW::Headers());
    if (m_Request != nullptr)
        m_Request->Retain();
}

bool WebViewController::Update()
{
    // With no load running, an empty page gives false, even though the load that brought it gave
    // true.
    if (m_Request == nullptr)
        return !m_Page.empty();
    if (!m_Request->IsDone())
        return false;
    if (const char* error = m_Request->GetError())
        m_Page = Format(kErrorPageFormat, error);
    else
        m_Page.assign(reinterpret_cast<const char*>(m_Request->GetData()), m_Request->GetSize());
    // Comes after the copy, since this release may free the request and its data.
    DropRequest();
    return true;
}

void WebViewController::Action()
{
    m_Shown = false;
    SetPlayerPause(kPlayerRunning);
}
