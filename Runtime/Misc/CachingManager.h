// Runtime/Misc/CachingManager.h
// The scripts' download cache, as far as this platform has one: WWW.LoadFromCacheOrDownload is refused
// ("Caching is not supported on this platform."), so nothing is ever cached. The caching manager keeps
// the enabled flag (false at start) and one current cache, made on first use: our name, the bytes it
// may use from the setting QUELT_CACHE_MAX_SPACE (the environment, in bytes; 52428800 when unset or
// not a number), nothing used, ready, expiring after the delay (at most 12960000 s, 150 days; longer
// is clamped with the error "Cache expiration may not be higher then 12960000"). Nothing is written
// to disk (no info files). Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Cache
{
public:
    static constexpr int kMaxExpirationDelay = 12960000;

    Cache(const std::string& name, int64_t bytesAllowed);
    const std::string& GetName() const { return m_Name; }
    bool IsReady() const { return true; }
    int64_t GetBytesAllowed() const { return m_BytesAllowed; }
    int64_t GetBytesUsed() const { return m_BytesUsed; }
    int GetExpirationDelay() const { return m_ExpirationDelay; }
    int GetExpirationTime() const { return m_ExpirationTime; }
    void SetExpirationDelay(int seconds);
    // Empties the index of cached files; true.
    bool CleanCache();

private:
    std::string m_Name;
    int64_t m_BytesAllowed = 0;
    int64_t m_BytesUsed = 0;
    int m_ExpirationDelay = kMaxExpirationDelay;
    int m_ExpirationTime = 0;
};

struct CacheIndexEntry
{
    std::string name;
    int64_t bytesUsed = 0;
    int expires = 0;
};

class CachingManager
{
public:
    static constexpr int64_t kDefaultBytesAllowed = 52428800;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    Cache& GetCurrentCache();
    // Stubs of this platform: never cached; cleaning a named cache does nothing and succeeds.
    bool IsCached(const std::string& url, int version) const;
    bool CleanCache(const std::string& name);
    std::vector<CacheIndexEntry> GetCacheIndices();

private:
    bool m_Enabled = false;
    Cache* m_Current = nullptr;
};

CachingManager& GetCachingManager();
