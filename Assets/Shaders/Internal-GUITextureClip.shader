// Immediate-mode GUI backgrounds and images: the texture times the vertex colour, blended by alpha
// and cut to the current GUI clip rectangle. The clip texture is a global texture whose coordinates
// come from the eye position through "_GUIClipTextureMatrix": its transparent border removes what
// lies outside the rectangle.
Shader "Hidden/Internal-GUITextureClip" {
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
			combine primary * texture, primary * texture
		}
		SetTexture [_GUIClipTexture] {
			Matrix [_GUIClipTextureMatrix]
			combine previous, previous * texture alpha
		}
	}
}

Fallback Off
}
