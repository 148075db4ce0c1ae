/*
 * Sets the texture-format defaults of the global capability record and answers extension queries
 * from a copy of the GL extension string, kept once a read succeeds.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include "Runtime/GfxDevice/opengles/GLESDispatch.h"

#include <cstring>
#include <string>

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
{
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 12;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        supportsRenderTextureFormat[i] = false;
}

bool FindExtensionInString(const char* extensions, const char* name)
{
    if (!extensions || !name || !*name || std::strchr(name, ' '))
        return false;
    const size_t length = std::strlen(name);
    const char* start = extensions;
    for (;;)
    {
        const char* found = std::strstr(start, name);
        if (!found)
            return false;
        const char* end = found + length;
        // Only whole words count: looking for "GL_A" in "GL_AB GL_A" rejects the first hit, which
        // "B" follows, and accepts the second. Testing for the string's start first keeps
        // found[-1] inside the string.
        if ((found == extensions || found[-1] == ' ') && (*end == ' ' || *end == '\0'))
            return true;
        // Skipping the whole hit loses no match, because a name without spaces cannot contain the
        // start of another word.
        start = end;
    }
}

bool QueryExtension(const char* name)
{
    if (!name || !*name || std::strchr(name, ' '))
        return false;
    static bool s_Read = false;
    static std::string s_Extensions;
    static bool s_HasExtensions = false;
    if (!s_Read)
    {
        const char* text = (const char*)gGL.GetString(GL_EXTENSIONS);
        // Without a current context there is nothing to keep; try again on the next call.
        if (text)
        {
            s_Extensions = text;
            s_HasExtensions = true;
            s_Read = true;
        }
    }
    if (!s_HasExtensions)
        return false;
    return FindExtensionInString(s_Extensions.c_str(), name);
}
