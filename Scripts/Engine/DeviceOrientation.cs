namespace QueltEngine
{
// The device's physical orientation as the device reports it: 0 unknown, 1 upright, 2 upside down,
// 3 and 4 on its sides, 5 face up, 6 face down.
public enum DeviceOrientation
{
}
}
