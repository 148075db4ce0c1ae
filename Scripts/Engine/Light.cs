namespace QueltEngine
{
// A light source: its settings come from the generated members; the colour crosses by reference.
public partial class Light : Behaviour
{
    public Color color
    {
        get { Color value; INTERNAL_get_color(out value); return value; }
        set { INTERNAL_set_color(ref value); }
    }

    // Kept for old scripts: fixed answers, setting does nothing.
    public float shadowConstantBias
    {
        get { return 0.0f; }
        set { }
    }

    public float shadowObjectSizeBias
    {
        get { return 0.0f; }
        set { }
    }

    public bool attenuate
    {
        get { return true; }
        set { }
    }
}
}
