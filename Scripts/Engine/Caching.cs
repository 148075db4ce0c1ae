using System;

namespace QueltEngine
{
// The download cache of asset bundles as scripts see it (static members only); WWW.LoadFromCacheOrDownload
// fills it, and IsVersionCached answers whether it holds a bundle's version.
public sealed partial class Caching
{
}
}
