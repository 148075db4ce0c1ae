using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace QueltEngine
{
// The current wall-clock time for scripts.
public class SystemClock
{
    public static DateTime now
    {
        get { return DateTime.Now; }
    }
}
}
