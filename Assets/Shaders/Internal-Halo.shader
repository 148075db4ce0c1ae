// The halos of lights and halo components: camera-facing discs whose vertex colour is added
// through the built-in halo falloff texture (bound by the render settings).
Shader "Hidden/Internal-Halo" {
SubShader {
	Tags { "RenderType" = "Overlay" }
	ZWrite Off
	Cull Off
	Fog { Color (0,0,0,0) }
	Blend One One
	AlphaTest Greater 0
	ColorMask RGB
	Pass {
		// The falloff texture is not a material property: its coordinates are bound by hand.
		BindChannels {
			Bind "Vertex", vertex
			Bind "Color", color
			Bind "TexCoord", texcoord0
		}
		SetTexture [_HaloFalloff] {
			combine primary * texture alpha, primary * texture alpha
		}
	}
}
}
