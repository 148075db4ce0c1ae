using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using QueltEngine;
using QueltEngine.Serialization;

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

    // A text asset of the bytes 'A', NUL, 'B'.
    public TextAsset notes;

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

    // Generic lists and dictionaries through a binary formatter with the engine's surrogate selector
    // (the player runs its scripts under full AOT).
    static void CheckSerialization()
    {
        BinaryFormatter formatter = new BinaryFormatter();
        formatter.SurrogateSelector = new QueltSurrogateSelector();
        List<int> list = new List<int> { 3, 1, 2 };
        Dictionary<string, int> dictionary = new Dictionary<string, int>(StringComparer.OrdinalIgnoreCase);
        dictionary["one"] = 1;
        dictionary["two"] = 2;
        MemoryStream stream = new MemoryStream();
        formatter.Serialize(stream, list);
        formatter.Serialize(stream, new List<int>());
        formatter.Serialize(stream, dictionary);
        formatter.Serialize(stream, new Dictionary<string, int>());
        stream.Position = 0;
        List<int> listBack = (List<int>)formatter.Deserialize(stream);
        List<int> emptyBack = (List<int>)formatter.Deserialize(stream);
        Dictionary<string, int> dictionaryBack = (Dictionary<string, int>)formatter.Deserialize(stream);
        Dictionary<string, int> emptyDictionaryBack = (Dictionary<string, int>)formatter.Deserialize(stream);
        ISurrogateSelector chosen;
        object none = new QueltSurrogateSelector().GetSurrogate(typeof(string), new StreamingContext(), out chosen);
        Log("serialization list=" + string.Join(",", listBack.ConvertAll(i => i.ToString()).ToArray()) +
            " empty=" + emptyBack.Count + " dictionary=" + dictionaryBack["ONE"] + "," + dictionaryBack["two"] +
            " count=" + dictionaryBack.Count + " empty dictionary=" + emptyDictionaryBack.Count +
            " other type=" + (none == null && chosen == null));
    }

    // The text ends at the first NUL, the bytes keep them all; an asset without its native object raises.
    void CheckTextAsset()
    {
        byte[] bytes = notes.bytes;
        string raised = "none";
        try
        {
            string text = new TextAsset().text;
            raised = "no exception " + text;
        }
        catch (NullReferenceException)
        {
            raised = "NullReferenceException";
        }
        Log("text asset text=[" + notes.text + "] string=[" + notes + "] bytes=" + bytes.Length + ":" + bytes[0] + "," +
            bytes[1] + "," + bytes[2] + " fresh=" + raised);
    }

    IEnumerator Start()
    {
        CheckTextAsset();
        try
        {
            CheckSerialization();
        }
        catch (Exception e)
        {
            Log("serialization failed " + e.GetType().Name + ": " + e.Message);
        }
        Log("reachability known=" + (iPhoneSettings.internetReachability != iPhoneInternetReachability.ThroughCarrierNetwork) +
            " location status=" + iPhoneSettings.locationServiceStatus + " enabled=" + iPhoneSettings.locationServiceEnabledByUser +
            " last=" + Fix(iPhoneInput.lastLocation));

        // "Enabled by the user" is the player's setting, read at each call.
        Environment.SetEnvironmentVariable("QUELT_LOCATION_SERVICES", "off");
        bool enabledWhenOff = iPhoneSettings.locationServiceEnabledByUser;
        Environment.SetEnvironmentVariable("QUELT_LOCATION_SERVICES", null);
        Log("location setting off=" + enabledWhenOff + " unset=" + iPhoneSettings.locationServiceEnabledByUser);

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
