using System;

namespace QueltEngine
{
// The download cache of asset bundles as scripts see it (static members only). This platform routes no
// download through it (WWW.LoadFromCacheOrDownload is refused at once), so IsVersionCached answers false.
public sealed partial class Caching
{
}
}
