namespace QueltEngine
{
// A lens flare on its object: the flare drawn where the object is, in its colour and brightness.
public sealed partial class LensFlare : Behaviour
{
    public Color color
    {
        get { Color value; INTERNAL_get_color(out value); return value; }
        set { INTERNAL_set_color(ref value); }
    }
}
}
