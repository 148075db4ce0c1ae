using System;

namespace QueltEngine
{
// Value types that cross to native code as raw records: the engine copies whole arrays of them, so the
// fields, their types and their order are the layout and must not change.
//
// One key of a float curve; the engine's key record has the same four floats (its tangents are called
// slopes there).
public partial struct Keyframe
{
    private float m_Time;
    private float m_Value;
    private float m_InTangent;
    private float m_OutTangent;

    public Keyframe(float time, float value)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = 0;
        m_OutTangent = 0;
    }

    public Keyframe(float time, float value, float inTangent, float outTangent)
    {
        m_Time = time;
        m_Value = value;
        m_InTangent = inTangent;
        m_OutTangent = outTangent;
    }

    public float time { get { return m_Time; } set { m_Time = value; } }
    public float value { get { return m_Value; } set { m_Value = value; } }
    public float inTangent { get { return m_InTangent; } set { m_InTangent = value; } }
    public float outTangent { get { return m_OutTangent; } set { m_OutTangent = value; } }
    // This player keeps no tangent modes: always 0, writes are ignored.
    public int tangentMode { get { return 0; } set { } }
}
}
