/*
 * Holds the engine's clipboard text in one function-local static, created on first use.
 */
#include "Runtime/GUI/CopyBuffer.h"

namespace
{
std::string& Buffer()
{
    static std::string copyPasteBuffer;
    return copyPasteBuffer;
}
} // namespace

std::string GetCopyBuffer()
{
    return Buffer();
}

void SetCopyBuffer(const std::string& text)
{
    Buffer() = text;
}
