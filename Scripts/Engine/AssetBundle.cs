
namespace QueltEngine
{
// A bundle of assets loaded from a download.
public partial class AssetBundle : Object
{
}
}
