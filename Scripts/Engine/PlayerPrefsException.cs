using System;

namespace QueltEngine
{
// Raised by a PlayerPrefs setter whose value could not be saved.
public class PlayerPrefsException : Exception
{
    public PlayerPrefsException(string error) : base(error)
    {
    }
}
}
