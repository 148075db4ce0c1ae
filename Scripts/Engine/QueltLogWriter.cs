using System;
using System.IO;
using System.Text;

namespace QueltEngine
{
// The runtime console's output writer once installed: everything scripts and the class libraries
// print goes to the engine's console, as written (no line ends added).
public sealed partial class QueltLogWriter : TextWriter
{
    public static void Init()
    {
        Console.SetOut(new QueltLogWriter());
    }

    public override Encoding Encoding
    {
        get { return Encoding.UTF8; }
    }

    public override void Write(char value)
    {
        WriteStringToQueltLog(value.ToString());
    }

    public override void Write(string s)
    {
        WriteStringToQueltLog(s);
    }
}

// Prepares the class libraries for the player: their console output goes to the engine's console.
internal sealed class ClassLibraryInitializer
{
    static void Init()
    {
        QueltLogWriter.Init();
    }
}
}
