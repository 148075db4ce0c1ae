#include "Runtime/Misc/CachingManager.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace
{
const char* const kCacheName = "Quelt Player Cache";

int64_t BytesAllowedSetting()
{
    const char* text = std::getenv("QUELT_CACHE_MAX_SPACE");
    if (text == nullptr || *text == '\0')
        return CachingManager::kDefaultBytesAllowed;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0)
        return CachingManager::kDefaultBytesAllowed;
    return value;
}

int Now()
{
    return static_cast<int>(std::time(nullptr));
}
} // namespace

Cache::Cache(const std::string& name, int64_t bytesAllowed) : m_Name(name), m_BytesAllowed(bytesAllowed)
{
    m_ExpirationTime = Now() + m_ExpirationDelay;
}

void Cache::SetExpirationDelay(int seconds)
{
    if (seconds > kMaxExpirationDelay)
    {
        ErrorString(Format("Cache expiration may not be higher then %d", kMaxExpirationDelay).c_str());
        seconds = kMaxExpirationDelay;
    }
    m_ExpirationDelay = seconds;
    m_ExpirationTime = Now() + seconds;
}

bool Cache::CleanCache()
{
    m_BytesUsed = 0;
    return true;
}

Cache& CachingManager::GetCurrentCache()
{
    if (m_Current == nullptr)
        m_Current = new Cache(kCacheName, BytesAllowedSetting());
    return *m_Current;
}

bool CachingManager::IsCached(const std::string&, int) const
{
    return false;
}

bool CachingManager::CleanCache(const std::string&)
{
    return true;
}

std::vector<CacheIndexEntry> CachingManager::GetCacheIndices()
{
    const Cache& cache = GetCurrentCache();
    return {CacheIndexEntry{cache.GetName(), cache.GetBytesUsed(), cache.GetExpirationTime()}};
}

CachingManager& GetCachingManager()
{
    static CachingManager* s_Manager = new CachingManager();
    return *s_Manager;
}
