namespace QueltEngine
{
// One lightmap: its far (also just "lightmap") and near textures.
public sealed class LightmapData
{
    internal Texture2D m_Lightmap;
    internal Texture2D m_IndirectLightmap;

    public Texture2D lightmapFar
    {
        get { return m_Lightmap; }
        set { m_Lightmap = value; }
    }

    public Texture2D lightmap
    {
        get { return m_Lightmap; }
        set { m_Lightmap = value; }
    }

    public Texture2D lightmapNear
    {
        get { return m_IndirectLightmap; }
        set { m_IndirectLightmap = value; }
    }
}
}
