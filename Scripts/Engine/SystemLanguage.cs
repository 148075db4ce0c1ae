namespace QueltEngine
{
// The code the engine answers for Application.systemLanguage; this player answers 40.
public enum SystemLanguage
{
}
}
