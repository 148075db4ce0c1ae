using System;

namespace QueltEngine
{
// The lightmaps of the current level, by the index renderers store. Reading gives new objects every
// time; setting with a null array or a null element raises and changes nothing.
public sealed partial class LightmapSettings
{
    public static LightmapData[] lightmaps
    {
        get
        {
            Texture2D[] textures = INTERNAL_GetLightmapTextures();
            int count = textures == null ? 0 : textures.Length / 2;
            LightmapData[] result = new LightmapData[count];
            for (int i = 0; i < count; ++i)
            {
                result[i] = new LightmapData();
                result[i].m_Lightmap = textures[2 * i];
                result[i].m_IndirectLightmap = textures[2 * i + 1];
            }
            return result;
        }
        set
        {
            if (value == null)
                throw new NullReferenceException("");
            Texture2D[] textures = new Texture2D[value.Length * 2];
            for (int i = 0; i < value.Length; ++i)
            {
                if (value[i] == null)
                    throw new NullReferenceException("");
                textures[2 * i] = value[i].m_Lightmap;
                textures[2 * i + 1] = value[i].m_IndirectLightmap;
            }
            INTERNAL_SetLightmapTextures(textures);
        }
    }
}
}
