namespace QueltEngine
{
// Fog, ambient light, halo and flare strength and the skybox of the current level; the colours cross
// by reference.
public sealed partial class RenderSettings
{
    public static Color fogColor
    {
        get { Color value; INTERNAL_get_fogColor(out value); return value; }
        set { INTERNAL_set_fogColor(ref value); }
    }

    public static Color ambientLight
    {
        get { Color value; INTERNAL_get_ambientLight(out value); return value; }
        set { INTERNAL_set_ambientLight(ref value); }
    }
}
}
