using System;
using System.Collections;
using QueltEngine;

// The device script of the periphery check (tests/PeripheryPlayer/periphery.json): on-screen keyboards
// that periphery-input.txt types into, the location service that the same file feeds, and the
// reachability. Each step waits (at most kMaxWait frames) for what the input file does next.
namespace QueltPeripheryPlayerTest
{
// The player quits once the web, device and pointer scripts are done.
public static class ProbeEnd
{
    static int s_Finished;

    public static void Finish()
    {
        if (++s_Finished == 3)
            Application.Quit();
    }
}

public class DeviceProbe : MonoBehaviour
{
    const int kMaxWait = 200;

    static void Log(string text) { Debug.Log("device: " + text); }

    static string Area()
    {
        Rect area = iPhoneKeyboard.area;
        return area.x + "," + area.y + "," + area.width + "," + area.height;
    }

    static string State(iPhoneKeyboard keyboard)
    {
        return "text=" + keyboard.text + " active=" + keyboard.active + " done=" + keyboard.done +
               " visible=" + iPhoneKeyboard.visible + " area=" + Area();
    }

    static string Fix(LocationInfo fix)
    {
        return fix.latitude + "," + fix.longitude + "," + fix.altitude + "," + fix.horizontalAccuracy + "," +
               fix.verticalAccuracy + "," + fix.timestamp.ToString("R");
    }

    IEnumerator Start()
    {
        Log("reachability known=" + (iPhoneSettings.internetReachability != iPhoneInternetReachability.ThroughCarrierNetwork) +
            " location status=" + iPhoneSettings.locationServiceStatus + " enabled=" + iPhoneSettings.locationServiceEnabledByUser +
            " last=" + Fix(iPhoneInput.lastLocation));

        iPhoneKeyboard first = iPhoneKeyboard.Open("start");
        Log("opened " + State(first));
        int opened = Time.frameCount;
        yield return first;
        Log("resumed later=" + (Time.frameCount > opened) + " " + State(first));
        for (int i = 0; i < kMaxWait && first.text != "abc"; i++)
            yield return null;
        Log("typed " + State(first));

        // A second keyboard replaces the first, which keeps its text and reads done.
        iPhoneKeyboard second = iPhoneKeyboard.Open("", iPhoneKeyboardType.Digits);
        Log("replaced first " + State(first) + " second active=" + second.active);
        for (int i = 0; i < kMaxWait && !second.done; i++)
            yield return null;
        Log("finished second " + State(second) + " first text=" + first.text);
        second.text = "7";
        Log("set text " + second.text + " done=" + second.done);

        // Location: initialising until the first fix, running after it; a stop holds while running only.
        iPhoneSettings.StartLocationServiceUpdates();
        Log("location started status=" + iPhoneSettings.locationServiceStatus);
        for (int i = 0; i < kMaxWait && iPhoneSettings.locationServiceStatus != LocationServiceStatus.Running; i++)
            yield return null;
        Log("location fix status=" + iPhoneSettings.locationServiceStatus + " last=" + Fix(iPhoneInput.lastLocation));
        iPhoneSettings.StopLocationServiceUpdates();
        for (int i = 0; i < 30; i++)
            yield return null;
        Log("location stopped status=" + iPhoneSettings.locationServiceStatus + " last=" + Fix(iPhoneInput.lastLocation));
        iPhoneSettings.StartLocationServiceUpdates(5.0f);
        for (int i = 0; i < kMaxWait && iPhoneSettings.locationServiceStatus != LocationServiceStatus.Failed; i++)
            yield return null;
        Log("location failure status=" + iPhoneSettings.locationServiceStatus);

        Log("end");
        ProbeEnd.Finish();
    }
}
}
