using System;
using System.Collections.Generic;
using QueltEngine;

// Script classes whose fields the data builder fills from project descriptions.
namespace QueltBuilderTest
{
public enum Mood : byte { Calm = 0, Angry = 7, Furious = 250 }
public enum Height { Low = -3, High = 300 }

[Serializable]
public class Leg
{
    public string label;
    public Waypoint back;
}

[Serializable]
public class Waypoint
{
    public string label = "unnamed";
    public Vector3 position;
    public int[] tags;
    // A field of the declaring class itself is never serialized; one through another class is.
    public Waypoint self;
    public Leg next;
}

// Every kind of serialized field, with initialisers that survive when a description leaves them out.
public class FieldKinds : MonoBehaviour
{
    public bool flag;
    public byte small;
    public Mood mood;
    public int count = 42;
    public Height height;
    public float speed = 1.5f;
    public double precise;
    public string title = "default title";
    public Vector2 v2;
    public Vector3 v3;
    public Vector4 v4;
    public Quaternion turn;
    public Color tint;
    public Rect area;
    public Matrix4x4 matrix;
    public int[] numbers;
    public List<float> weights;
    public bool[] switches;
    public Mood[] moods;
    public string[] words;
    public List<string> names = new List<string>();
    public Vector3[] points;
    public AnimationCurve ramp;
    [SerializeField] private int hidden;
    private int secret = 9;
    [NonSerialized] public int transient = 5;
    public static int shared;
    public readonly int fixedValue = 3;

    public int Hidden() { return hidden; }
    public int Secret() { return secret; }
}

// References and embedded classes.
public class Links : MonoBehaviour
{
    public GameObject target;
    public Component anyComponent;
    public FieldKinds kinds;
    public GameObject[] several;
    public List<Links> peers;
    public Waypoint route;
    public Waypoint[] stops;
    public List<Waypoint> more;
}

// A derived script: its base class's fields come first.
public class BaseScript : MonoBehaviour
{
    public int baseValue;
}

public class DerivedScript : BaseScript
{
    public int derivedValue;
}

public abstract class AbstractScript : MonoBehaviour
{
    public int value;
}

public class NotAScript
{
    public int value;
}

// Static values the builder's catalogue answers, set by the static constructor.
public class CatalogueValues
{
    public const int Answer = 42;
    public const string Motto = "steady";
    public static readonly float[] marks;
    public static Mood mood = Mood.Angry;
    public static Waypoint start;
    public static NotAScript plain = new NotAScript();
    public static string nothing;
    public static double precise = 0.1;
    public static long big = 1L << 40;
    public static bool ready = true;
    static int hidden = 3;

    static CatalogueValues()
    {
        marks = new float[] { 8.8f, 10.92f, -0.5f };
        start = new Waypoint();
        start.position = new Vector3(1, 2.5f, 3);
        start.tags = new int[] { 4, 5 };
        hidden = 4;
    }

    public static int Hidden() { return hidden; }
}

public class RaisingCatalogue
{
    public static int value = Fail();

    static int Fail()
    {
        throw new InvalidOperationException("no table today");
    }
}

public class DelegateCatalogue
{
    public static Action act = Nothing;

    static void Nothing() {}
}

public class Chain
{
    public Chain next;
}

public class LoopCatalogue
{
    public static Chain loop;

    static LoopCatalogue()
    {
        loop = new Chain();
        loop.next = loop;
    }
}
}
