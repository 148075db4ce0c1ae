/*
 * Keeps pending messages in arrival order, with one mutex around each access.
 */
#include "Runtime/Misc/WebScripting.h"

WebScripting& WebScripting::Get()
{
    // Never deleted, so a thread still appending during process exit finds a live queue.
    static WebScripting* s_Instance = new WebScripting();
    return *s_Instance;
}

void WebScripting::AppendMessage(const std::string& objectPath, const std::string& functionName,
                                 const VariantValue& value)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.push_back(WebMessage{objectPath, functionName, value});
}

size_t WebScripting::GetPendingCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}
