/*
 * Gives the shell tests their set-up: it registers the engine's classes, turns objects into
 * streamed-binary bytes and back, builds such bytes by hand and keeps a scratch folder on disk.
 * Registration is process-wide state and runs once. Writing and reading send the object through
 * the same VirtualRedirectTransfer, with a memory cacher over a byte vector beneath the stream.
 */
#include "tests/Shell/ShellTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstdlib>

namespace ShellTest
{
void EnsureClassesRegistered()
{
    static const bool s_Registered = []
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterMiscTimeClasses();
        RegisterPlayerSettingsClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        ManagerContext::InitializeClasses();
        return true;
    }();
    (void)s_Registered;
}

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

bool ReadObjectBytes(Object& object, std::vector<uint8_t> bytes)
{
    // The cacher points at this function's own copy of the bytes, so the caller's vector stays as
    // it was.
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    object.VirtualRedirectTransfer(stream);
    const bool whole = !reader.IsOutOfBounds();
    reader.End();
    return whole;
}

ByteBuilder& ByteBuilder::Int(int32_t value)
{
    // Lowest byte first: 258 is written as 2, 1, 0, 0. The unsigned cast makes -1 four bytes of
    // 255.
    for (int i = 0; i < 4; ++i)
        m_Bytes.push_back(static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF));
    return *this;
}

ByteBuilder& ByteBuilder::Byte(uint8_t value)
{
    m_Bytes.push_back(value);
    return *this;
}

ByteBuilder& ByteBuilder::String(const std::string& text)
{
    Int(static_cast<int32_t>(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Align();
}

ByteBuilder& ByteBuilder::Align()
{
    // Counts from the start of the whole sequence: 5 bytes gain three zeros, 8 gain none.
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}

ScratchFolder::ScratchFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/quelt-shell-XXXXXX";
    // mkdtemp replaces the six X's in place, so it needs a writable, zero-terminated copy. If it
    // fails, the path stays empty and the destructor deletes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        m_Path = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    if (!m_Path.empty())
        DeleteFilesAndDirsRecursive(m_Path);
}

void ScratchFolder::WriteFile(const std::string& relativePath, const std::string& contents) const
{
    const std::string path = m_Path + "/" + relativePath;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file != nullptr)
    {
        std::fwrite(contents.data(), 1, contents.size(), file);
        std::fclose(file);
    }
}
} // namespace ShellTest
