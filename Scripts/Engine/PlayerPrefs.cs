namespace QueltEngine
{
// The scripts' persistent key-value store: integers, floats and strings under string keys, written to
// the preferences file at once. A setter whose write fails stores nothing and raises.
public sealed partial class PlayerPrefs
{
    const string kNotSavedText = "Could not store preference value";

    public static void SetInt(string key, int value)
    {
        if (!TrySetInt(key, value))
            throw new PlayerPrefsException(kNotSavedText);
    }

    public static void SetFloat(string key, float value)
    {
        if (!TrySetFloat(key, value))
            throw new PlayerPrefsException(kNotSavedText);
    }

    public static void SetString(string key, string value)
    {
        if (!TrySetSetString(key, value))
            throw new PlayerPrefsException(kNotSavedText);
    }

    public static int GetInt(string key)
    {
        return GetInt(key, 0);
    }

    public static float GetFloat(string key)
    {
        return GetFloat(key, 0.0f);
    }

    public static string GetString(string key)
    {
        return GetString(key, "");
    }
}
}
