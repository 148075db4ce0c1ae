namespace QueltEngine
{
// A colour as four bytes r, g, b, a, laid out as the engine's ColorRGBA32.
public partial struct Color32
{
    public byte r;
    public byte g;
    public byte b;
    public byte a;

    public Color32(byte r, byte g, byte b, byte a)
    {
        this.r = r;
        this.g = g;
        this.b = b;
        this.a = a;
    }

    // Each channel clamped to 0..1 and scaled by 255, truncated (0.5 gives 127).
    public static implicit operator Color32(Color c)
    {
        return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
    }

    public static implicit operator Color(Color32 c)
    {
        return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f);
    }

    static byte ToByte(float channel)
    {
        return (byte)(uint)(Mathf.Clamp01(channel) * 255f);
    }
}
}
