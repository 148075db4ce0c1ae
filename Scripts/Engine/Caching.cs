using System;

namespace QueltEngine
{
// The download cache of asset bundles as scripts see it (static members only); bundles come into it
// through WWW.LoadFromCacheOrDownload.
public sealed partial class Caching
{
}
}
