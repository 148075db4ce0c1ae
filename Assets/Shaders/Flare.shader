// Flare asset textures drawn by scripts: the texture times the vertex colour, added over everything.
Shader "FX/Flare" {
Properties {
	_MainTex ("Particle Texture", 2D) = "black" {}
}

SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Overlay" }
	Cull Off Lighting Off ZWrite Off ZTest Always
	Fog { Mode Off }
	Blend One One
	ColorMask RGB
	Pass {
		BindChannels {
			Bind "Vertex", vertex
			Bind "Color", color
			Bind "TexCoord", texcoord
		}
		SetTexture [_MainTex] {
			combine texture * primary, texture * primary
		}
	}
}
}
