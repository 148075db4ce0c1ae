namespace QueltEngine
{
// The handheld's generation; 0 for a device that is none of them (as this desktop edition is).
public enum iPhoneGeneration
{
}
}
