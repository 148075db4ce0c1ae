using System;
using System.IO;
using QueltEngine;

namespace QueltLifecycleTest
{
public static class ConsoleWriter
{
    // Installs the engine's writer, prints a character, a string and a null string, then puts the
    // previous writer back.
    public static void PrintThroughEngineWriter()
    {
        TextWriter previous = Console.Out;
        QueltLogWriter.Init();
        try
        {
            Console.Write('x');
            Console.Write("abc");
            Console.Write((string)null);
        }
        finally
        {
            Console.SetOut(previous);
        }
    }
}
}
