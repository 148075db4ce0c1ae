// Screen-space GUI textures and Graphics.DrawTexture: the texture times twice the vertex colour
// (so the default grey of 0.5 shows the texture unchanged), blended by alpha over everything.
Shader "Hidden/Internal-GUITexture" {
Properties {
	_MainTex ("Texture", 2D) = "white" {}
}

SubShader {
	Tags { "RenderType" = "Overlay" }
	Lighting Off
	Cull Off
	ZTest Always
	ZWrite Off
	Fog { Mode Off }
	Blend SrcAlpha OneMinusSrcAlpha
	Pass {
		BindChannels {
			Bind "Vertex", vertex
			Bind "Color", color
			Bind "TexCoord", texcoord
		}
		SetTexture [_MainTex] {
			combine primary * texture DOUBLE, primary * texture DOUBLE
		}
	}
}

Fallback Off
}
