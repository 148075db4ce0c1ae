// Lens flares: the flare texture (set per camera as "_FlareTexture") times the vertex colour,
// added over everything.
Shader "Hidden/Internal-Flare" {
SubShader {
	Tags { "RenderType" = "Overlay" }
	ZWrite Off
	ZTest Always
	Cull Off
	Fog { Mode Off }
	Blend One One
	ColorMask RGB
	Pass {
		// The flare texture is not a material property: its coordinates are bound by hand.
		BindChannels {
			Bind "Vertex", vertex
			Bind "Color", color
			Bind "TexCoord", texcoord0
		}
		SetTexture [_FlareTexture] {
			combine texture * primary, texture * primary
		}
	}
}
}
