using System;
using QueltEngine;

namespace QueltLineAndTextTest
{
// Each method drives the managed line, trail or text mesh API and answers what it saw as text, or the
// component it changed for the native side to inspect.
public static class LineAndTextScripts
{
    static Component Add(string name, Type type)
    {
        GameObject holder = new GameObject(name);
        return holder.AddComponent(type);
    }

    // Three points, the last two set, widths and colours; one refused position and one refused count.
    public static LineRenderer Line()
    {
        LineRenderer line = (LineRenderer)Add("line", typeof(LineRenderer));
        line.SetVertexCount(3);
        line.SetVertexCount(int.MaxValue);
        line.SetPosition(1, new Vector3(1, 2, 3));
        line.SetPosition(2, new Vector3(4, 5, 6));
        line.SetPosition(3, new Vector3(7, 8, 9));
        line.SetWidth(0.5f, 0.25f);
        line.SetColors(new Color(1, 0, 0, 1), new Color(0, 0, 1, 0.5f));
        line.useWorldSpace = false;
        return line;
    }

    public static LineRenderer NegativeCount()
    {
        LineRenderer line = (LineRenderer)Add("empty line", typeof(LineRenderer));
        line.SetVertexCount(-4);
        return line;
    }

    public static string Trail()
    {
        TrailRenderer trail = (TrailRenderer)Add("trail", typeof(TrailRenderer));
        string text = "time " + trail.time + ", autodestruct " + trail.autodestruct;
        trail.time = 2.5f;
        trail.startWidth = 0.75f;
        trail.endWidth = 0.125f;
        trail.autodestruct = true;
        text += "; time " + trail.time + ", widths " + trail.startWidth + " " + trail.endWidth +
                ", autodestruct " + trail.autodestruct;
        trail.autodestruct = false;
        text += " then " + trail.autodestruct;
        QueltEngine.Object.DestroyImmediate(trail.gameObject);
        return text;
    }

    public static TextMesh Text()
    {
        TextMesh text = (TextMesh)Add("text", typeof(TextMesh));
        text.text = "Hi\nthere";
        text.anchor = TextAnchor.MiddleCentre;
        text.alignment = TextAlignment.Right;
        text.characterSize = 2;
        text.lineSpacing = 1.5f;
        text.tabSize = 8;
        text.offsetZ = -1;
        text.fontSize = 12;
        text.fontStyle = (FontStyle)2;
        return text;
    }

    // Added and given the values it already has.
    public static TextMesh UnchangedText()
    {
        TextMesh text = (TextMesh)Add("unchanged", typeof(TextMesh));
        text.text = "";
        text.anchor = TextAnchor.UpperLeft;
        text.characterSize = 1;
        text.tabSize = 4;
        return text;
    }

    public static string TextReadBack()
    {
        TextMesh text = (TextMesh)Add("read back", typeof(TextMesh));
        string result = "empty '" + text.text + "'";
        text.text = "Grüße";
        result += ", text " + text.text;
        text.text = null;
        result += ", null '" + text.text + "'";
        text.anchor = TextAnchor.LowerRight;
        text.alignment = TextAlignment.Centre;
        result += ", anchor " + text.anchor + ", alignment " + text.alignment + ", size " + text.characterSize +
                  ", spacing " + text.lineSpacing + ", tab " + text.tabSize;
        text.font = null;
        QueltEngine.Object.DestroyImmediate(text.gameObject);
        return result;
    }

    public static string Destroyed()
    {
        LineRenderer line = (LineRenderer)Add("gone", typeof(LineRenderer));
        QueltEngine.Object.DestroyImmediate(line.gameObject);
        string text = "";
        try { line.SetVertexCount(2); text += "line no raise"; }
        catch (NullReferenceException) { text += "line raises"; }
        return text;
    }
}
}
