namespace QueltEngine
{
// Device services: vibration.
public sealed partial class iPhoneUtils
{
}
}
