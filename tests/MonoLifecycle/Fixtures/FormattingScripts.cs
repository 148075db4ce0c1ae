using System;
using System.Globalization;

namespace QueltLifecycleTest
{
// Number formatting and parsing as game scripts do it (scores, timers): these reach the class
// library's native shim for the culture data.
public static class Formatting
{
    public static string FormatNumbers()
    {
        float fuel = 12.5f;
        double time = 3.25;
        return fuel.ToString(CultureInfo.InvariantCulture) + "|" + time.ToString("F1", CultureInfo.InvariantCulture) +
               "|" + string.Format(CultureInfo.InvariantCulture, "{0:0.00}", 0.5f) + "|" + (7).ToString("D3") +
               "|" + float.Parse("1.75", CultureInfo.InvariantCulture).ToString(CultureInfo.InvariantCulture);
    }
}
}
