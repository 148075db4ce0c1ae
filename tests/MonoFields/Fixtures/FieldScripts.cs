using System;
using System.Collections.Generic;
using QueltEngine;

// Script classes for the script-field serialization tests.
namespace QueltFieldsTest
{
public enum ByteEnum : byte { A = 1, B = 200 }
public enum IntEnum { X = 5, Y = -7 }
public enum ShortEnum : short { P = 3 }

[Serializable]
public class Inner
{
    public int a;
    public string s;
    public Vector3 v;
    // Survives a read into the same object; a new object gets the constructor's value.
    [NonSerialized] public int marker = 42;
}

[Serializable]
public class Node
{
    public int value;
    public Node next;
}

[Serializable]
public class CycleA
{
    public int a;
    public CycleB b;
    public int after;
}

[Serializable]
public class CycleB
{
    public int b;
    public CycleA a;
    public int after;
}

// Holds only a field that transfers nothing: its elements take no bytes.
[Serializable]
public class Empty
{
    public long ignored;
}

public class NotSerializable
{
    public int x;
}

public struct UserStruct
{
    public int x;
}

public interface IShape
{
}

namespace Other
{
// Named like the corlib list but defined here: not a list to the serializer.
public class List<T>
{
    public int count;
}
}

public class AllKinds : MonoBehaviour
{
    public bool flag;
    public byte small;
    public int number;
    public float real;
    public double precise;
    public string text;
    public ByteEnum byteEnum;
    public IntEnum intEnum;
    public Vector2 v2;
    public Vector3 v3;
    public Vector4 v4;
    public Quaternion q;
    public Matrix4x4 m;
    public Rect r;
    public Color c;
    public QueltEngine.Object reference;
    public Inner inner;
    public int[] ints;
    public float[] floats;
    public byte[] bytes;
    public bool[] bools;
    public string[] strings;
    public Vector3[] vectors;
    public Matrix4x4[] matrices;
    public ByteEnum[] byteEnums;
    public IntEnum[] intEnums;
    public QueltEngine.Object[] references;
    public List<int> intList;
    public List<string> stringList;
    public List<Inner> innerList;
    public Inner[] innerArray;
    public List<QueltEngine.Object> referenceList;
    [NonSerialized] public int notSaved = 7;

    public static void Fill(AllKinds k, QueltEngine.Object target)
    {
        k.flag = true;
        k.small = 250;
        k.number = -123456;
        k.real = 1.5f;
        k.precise = Math.PI;
        k.text = "h\u00e9llo \u4e16\u754c";
        k.byteEnum = ByteEnum.B;
        k.intEnum = IntEnum.Y;
        k.v2 = new Vector2(1, 2);
        k.v3 = new Vector3(3, 4, 5);
        k.v4 = new Vector4(6, 7, 8, 9);
        k.q = new Quaternion(0.1f, 0.2f, 0.3f, 0.4f);
        k.m.e00 = 1; k.m.e10 = 2; k.m.e01 = 3; k.m.e33 = 4; k.m.e23 = 5;
        k.r = new Rect(10, 20, 30, 40);
        k.c = new Color(0.25f, 0.5f, 0.75f, 1);
        k.reference = target;
        k.inner = new Inner();
        k.inner.a = 11;
        k.inner.s = "inner";
        k.inner.v = new Vector3(-1, -2, -3);
        k.ints = new int[] { 1, -2, 3 };
        k.floats = new float[] { 0.5f, -0.25f };
        k.bytes = new byte[] { 1, 2, 3, 4, 5 };
        k.bools = new bool[] { true, false, true };
        k.strings = new string[] { "a", null, "\u00fc" };
        k.vectors = new Vector3[] { new Vector3(1, 1, 1), new Vector3(2, 2, 2) };
        k.matrices = new Matrix4x4[1];
        k.matrices[0].e12 = 9;
        k.byteEnums = new ByteEnum[] { ByteEnum.A, ByteEnum.B };
        k.intEnums = new IntEnum[] { IntEnum.Y, IntEnum.X, IntEnum.Y };
        k.references = new QueltEngine.Object[] { target, null, target };
        k.intList = new List<int>(8);
        k.intList.Add(4); k.intList.Add(5); k.intList.Add(6);
        k.stringList = new List<string>();
        k.stringList.Add("x"); k.stringList.Add("yz");
        k.innerList = new List<Inner>();
        Inner li = new Inner();
        li.a = 77;
        li.s = "listed";
        k.innerList.Add(li);
        k.innerArray = new Inner[] { new Inner(), new Inner() };
        k.innerArray[1].a = 99;
        k.referenceList = new List<QueltEngine.Object>();
        k.referenceList.Add(target);
        k.notSaved = 1000;
    }

    static string Same(string what, object x, object y)
    {
        return object.Equals(x, y) ? "" : what + ": " + x + " != " + y + "; ";
    }

    static string SameSeq<T>(string what, IList<T> x, IList<T> y)
    {
        if (x == null || y == null)
            return (x == null && y == null) ? "" : what + ": null; ";
        if (x.Count != y.Count)
            return what + ": count " + x.Count + " != " + y.Count + "; ";
        string d = "";
        for (int i = 0; i < x.Count; i++)
            d += Same(what + "[" + i + "]", x[i], y[i]);
        return d;
    }

    static string SameInner(string what, Inner x, Inner y)
    {
        if (x == null || y == null)
            return (x == null && y == null) ? "" : what + ": null; ";
        // A null string is written as an empty one.
        return Same(what + ".a", x.a, y.a) + Same(what + ".s", x.s ?? "", y.s) + Same(what + ".v", x.v, y.v);
    }

    // "" when every serialized field of the two instances is equal, else what differs.
    public static string Compare(AllKinds x, AllKinds y)
    {
        string d = Same("flag", x.flag, y.flag) + Same("small", x.small, y.small) + Same("number", x.number, y.number) +
                   Same("real", x.real, y.real) + Same("precise", x.precise, y.precise) + Same("text", x.text, y.text) +
                   Same("byteEnum", x.byteEnum, y.byteEnum) + Same("intEnum", x.intEnum, y.intEnum) +
                   Same("v2", x.v2, y.v2) + Same("v3", x.v3, y.v3) + Same("v4", x.v4, y.v4) + Same("q", x.q, y.q) +
                   Same("m", x.m, y.m) + Same("r", x.r, y.r) + Same("c", x.c, y.c) +
                   Same("reference", (object)x.reference, (object)y.reference) + SameInner("inner", x.inner, y.inner) +
                   SameSeq("ints", x.ints, y.ints) + SameSeq("floats", x.floats, y.floats) +
                   SameSeq("bytes", x.bytes, y.bytes) + SameSeq("bools", x.bools, y.bools) +
                   SameSeq("vectors", x.vectors, y.vectors) + SameSeq("matrices", x.matrices, y.matrices) +
                   SameSeq("byteEnums", x.byteEnums, y.byteEnums) + SameSeq("intEnums", x.intEnums, y.intEnums) +
                   SameSeq("references", x.references, y.references) + SameSeq("intList", x.intList, y.intList) +
                   SameSeq("stringList", x.stringList, y.stringList) +
                   SameSeq("referenceList", x.referenceList, y.referenceList);
        // Null strings are written as empty ones.
        if (x.strings.Length != y.strings.Length)
            d += "strings: count; ";
        else
            for (int i = 0; i < x.strings.Length; i++)
                d += Same("strings[" + i + "]", x.strings[i] ?? "", y.strings[i]);
        if (x.innerList.Count != y.innerList.Count)
            d += "innerList: count; ";
        else
            for (int i = 0; i < x.innerList.Count; i++)
                d += SameInner("innerList[" + i + "]", x.innerList[i], y.innerList[i]);
        if (x.innerArray.Length != y.innerArray.Length)
            d += "innerArray: count; ";
        else
            for (int i = 0; i < x.innerArray.Length; i++)
                d += SameInner("innerArray[" + i + "]", x.innerArray[i], y.innerArray[i]);
        return d;
    }
}

// Which fields take part; every transferred one is an int whose value tells it apart.
public class Selection : MonoBehaviour
{
    public int pub = 1;
    private int priv = 2;
    [SerializeField] private int privSerialized = 3;
    protected int prot = 4;
    internal int inter = 5;
    protected internal int protInter = 6;
    [SerializeField] protected int protSerialized = 12;
    public static int stat = 7;
    public readonly int ro = 8;
    public const int konst = 9;
    [NonSerialized] public int nonSer = 10;
    public long skippedLong = 1;
    public uint skippedUint = 1;
    public char skippedChar = 'x';
    public short skippedShort = 1;
    public Bounds skippedBounds;
    public Color32 skippedColor32;
    public UserStruct skippedStruct;
    public double[] skippedDoubles = new double[] { 1 };
    public Dictionary<int, int> skippedDictionary = new Dictionary<int, int>();
    public NotSerializable skippedClass = new NotSerializable();
    public Other.List<int> skippedFakeList = new Other.List<int>();
    public IShape skippedInterface;
    public object skippedObject;
    public int[][] skippedJagged;
    public int[,] skippedGrid;
    public List<List<int>> skippedNestedList;
    public int last = 11;

    public int Touch() { return priv + privSerialized + prot + inter + protInter + ro + nonSer; }
}

public class Unsupported : MonoBehaviour
{
    public int before = 1;
    public ShortEnum shortEnum = ShortEnum.P;
    public ShortEnum[] shortEnums = new ShortEnum[] { ShortEnum.P };
    public int after = 2;
}

public class PrivBase : MonoBehaviour
{
    private int basePriv = 1;
    public int basePub = 2;
    public int Touch() { return basePriv; }
}

[SerializePrivateVariables]
public class PrivDerived : PrivBase
{
    private int derivedPriv = 3;
    public int Touch2() { return derivedPriv; }
}

[SerializePrivateVariables]
public class PrivBase2 : MonoBehaviour
{
    private int b = 4;
    public int Touch() { return b; }
}

[SerializePrivateVariables]
public class PrivDerived2 : PrivBase2
{
    private int d = 5;
    public int Touch2() { return d; }
}

public class Padding : MonoBehaviour
{
    public bool first = true;
    public int second = 0x01020304;
    public bool third = true;
    public bool fourth = false;
    public byte fifth = 9;
}

public class Nesting : MonoBehaviour
{
    public Node node = new Node();
    public CycleA cycle;
    public int tail = 3;
}

public class Lists : MonoBehaviour
{
    public List<int> list;
    public int[] array;
    public List<Inner> inners;
    public Inner[] innerArray;
    public List<QueltEngine.Object> refs;
    public QueltEngine.Object[] refArray;
    public Inner single;
    public string text;
    public int[] values;
    public Empty[] empties;
    public QueltEngine.Object reference;
    public Lists other;
    public Selection wrongClass;

    public void MakeList(int capacity, int count)
    {
        list = new List<int>(capacity);
        for (int i = 0; i < count; i++)
            list.Add(i + 1);
    }
    public void MakeArray(int count)
    {
        array = new int[count];
        for (int i = 0; i < count; i++)
            array[i] = i + 1;
    }
    public int ListCapacity() { return list == null ? -1 : list.Capacity; }
    public int ListCount() { return list == null ? -1 : list.Count; }
    public int InnersCount() { return inners == null ? -1 : inners.Count; }
    public int InnerArrayNulls()
    {
        int n = 0;
        foreach (Inner i in innerArray)
            if (i == null)
                n++;
        return n;
    }
    public int RefsCount() { return refs == null ? -1 : refs.Count; }
}

public class Empties : MonoBehaviour
{
    public Empty[] empties;
    public int tail = 5;
}

// A curve field: transferred as the engine curve it owns, a null field read as a new curve.
public class CurveHolder : MonoBehaviour
{
    public AnimationCurve curve;
    public int after = 3;

    public void Fill()
    {
        curve = new AnimationCurve(new Keyframe(0, 1, 0, 2), new Keyframe(2, 5, -1, 0));
        curve.postWrapMode = WrapMode.Loop;
        after = 9;
    }
    public string Describe()
    {
        if (curve == null)
            return "null";
        string text = curve.length + " keys";
        foreach (Keyframe k in curve.keys)
            text += " (" + k.time + " " + k.value + " " + k.inTangent + " " + k.outTangent + ")";
        return text + " post " + curve.postWrapMode + " at 3: " + curve.Evaluate(3).ToString("0.000") + " after " + after;
    }
}
}
