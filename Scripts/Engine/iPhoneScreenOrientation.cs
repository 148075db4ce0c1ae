namespace QueltEngine
{
// The screen's orientation: 1 portrait, 2 portrait upside down, 3 landscape left, 4 landscape right.
public enum iPhoneScreenOrientation
{
}
}
