namespace QueltEngine
{
public enum LightRenderMode
{
    Auto = 0,
    Important = 1,
    NotImportant = 2
}
}
