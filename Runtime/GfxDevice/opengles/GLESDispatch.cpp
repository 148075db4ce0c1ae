#include "Runtime/GfxDevice/opengles/GLESDispatch.h"

#include <EGL/egl.h>

#include <array>

// Both tables are constant-initialized with the library's addresses, so GL can be called
// through them from any static initializer.
GLESDispatch gGL;

namespace
{
// The library's own entry points; the counting wrappers forward here.
GLESDispatch s_Direct;

constexpr size_t kEntryCount = (size_t)GLESEntry::Count;
std::array<uint64_t, kEntryCount> s_Counts{};
bool s_Counting = false;

const char* const kEntryNames[kEntryCount] = {
#define GLES_CORE_NAME(name, function) #function,
#define GLES_EXTENSION_NAME(name, type) "gl" #name,
    GLES_CORE_ENTRY_POINTS(GLES_CORE_NAME) GLES_EXTENSION_ENTRY_POINTS(GLES_EXTENSION_NAME)
#undef GLES_CORE_NAME
#undef GLES_EXTENSION_NAME
};

// A counting wrapper per entry point: a captureless generic lambda converted to the entry
// point's own pointer type, so each keeps the exact GL signature. A missing extension entry
// point stays null in the counting table too, so presence checks answer the same.
GLESDispatch MakeCountingTable()
{
    GLESDispatch table;
#define GLES_COUNT_ENTRY(name, unused)                                                                       \
    table.name = s_Direct.name ? static_cast<decltype(table.name)>(                                          \
                                     [](auto... args)                                                        \
                                     {                                                                       \
                                         ++s_Counts[(size_t)GLESEntry::name];                                \
                                         return s_Direct.name(args...);                                      \
                                     })                                                                      \
                               : nullptr;
    GLES_CORE_ENTRY_POINTS(GLES_COUNT_ENTRY)
    GLES_EXTENSION_ENTRY_POINTS(GLES_COUNT_ENTRY)
#undef GLES_COUNT_ENTRY
    return table;
}

void InstallTable()
{
    gGL = s_Counting ? MakeCountingTable() : s_Direct;
}
} // namespace

bool GLESDispatch::HasFramebufferObject() const
{
    return GenFramebuffersOES && BindFramebufferOES && DeleteFramebuffersOES && GenRenderbuffersOES &&
           BindRenderbufferOES && DeleteRenderbuffersOES && RenderbufferStorageOES &&
           FramebufferRenderbufferOES && FramebufferTexture2DOES && CheckFramebufferStatusOES;
}

bool GLESDispatch::HasVertexArrayObject() const
{
    return BindVertexArrayOES && DeleteVertexArraysOES && GenVertexArraysOES;
}

void LoadGLESExtensionEntryPoints()
{
    static bool s_Loaded = false;
    if (s_Loaded)
        return;
    s_Loaded = true;
#define GLES_FETCH_ENTRY(name, type) s_Direct.name = reinterpret_cast<type>(eglGetProcAddress("gl" #name));
    GLES_EXTENSION_ENTRY_POINTS(GLES_FETCH_ENTRY)
#undef GLES_FETCH_ENTRY
    InstallTable();
}

const char* GetGLESEntryName(GLESEntry entry)
{
    const size_t index = (size_t)entry;
    return index < kEntryCount ? kEntryNames[index] : "";
}

GLESCallCounter::GLESCallCounter()
{
    s_Counts.fill(0);
    s_Counting = true;
    InstallTable();
}

GLESCallCounter::~GLESCallCounter()
{
    s_Counting = false;
    InstallTable();
}

uint64_t GLESCallCounter::Count(GLESEntry entry) const
{
    const size_t index = (size_t)entry;
    return index < kEntryCount ? s_Counts[index] : 0;
}

uint64_t GLESCallCounter::Total() const
{
    uint64_t total = 0;
    for (uint64_t count : s_Counts)
        total += count;
    return total;
}

void GLESCallCounter::Reset()
{
    s_Counts.fill(0);
}

std::string GLESCallCounter::Describe() const
{
    std::string text;
    for (size_t i = 0; i < kEntryCount; ++i)
    {
        if (s_Counts[i] == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += kEntryNames[i];
        text += " x";
        text += std::to_string(s_Counts[i]);
    }
    return text.empty() ? "none" : text;
}
