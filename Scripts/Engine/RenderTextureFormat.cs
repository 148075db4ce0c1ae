namespace QueltEngine
{
// The colour format of a render texture (codes 0..6 are the device's).
public enum RenderTextureFormat
{
}
}
