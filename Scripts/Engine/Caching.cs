using System;

namespace QueltEngine
{
// The download cache of asset bundles as scripts see it (static members only). This platform caches
// nothing (WWW.LoadFromCacheOrDownload is refused): the current cache is empty and stays so.
public sealed partial class Caching
{
}
}
