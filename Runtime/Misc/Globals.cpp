/*
 * Ties optional service callbacks to one object's lifetime; the table is copied into the object,
 * so the caller's own copy may go away after construction.
 */
#include "Runtime/Misc/Globals.h"

#include "Runtime/Utilities/LogAssert.h"

Globals::Globals(const GlobalServices& services) : m_Services(services)
{
    if (m_Services.initGUIClipGlobals != nullptr)
        m_Services.initGUIClipGlobals();
    if (m_Services.initScreenManager != nullptr)
        m_Services.initScreenManager();
}

Globals::~Globals()
{
    if (m_Services.releaseGUIClipGlobals != nullptr)
        m_Services.releaseGUIClipGlobals();
    if (m_Services.releaseScreenManager != nullptr)
        m_Services.releaseScreenManager();
    ReleaseLogHandlers();
}
