/*
 * Stores an asset's text, dropping bytes above 126 when non-binary text is refused by the
 * scripting host.
 */
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/BaseClasses/TransferRedirects.h"

IMPLEMENT_CLASS(TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

bool TextAsset::SetScript(const std::string& script, bool actuallyContainsBinaryData)
{
    m_Script = script;
    if (!actuallyContainsBinaryData && !ScriptingHost::IsValidScriptString(m_Script.c_str()))
    {
        std::string kept;
        kept.reserve(script.size());
        for (char c : script)
        {
            // Without the unsigned cast, high bytes would be negative where char is signed and
            // would pass this test.
            if (static_cast<unsigned char>(c) <= 126)
                kept.push_back(c);
        }
        m_Script.swap(kept);
    }
    return true;
}
