namespace QueltEngine
{
// The device's screen orientation, dimming and identity.
public sealed partial class iPhoneSettings
{
}
}
