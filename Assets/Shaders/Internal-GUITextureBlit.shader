// GUI.blitMaterial: draws a texture as it is, times the vertex colour, blended by alpha and cut to
// the current GUI clip rectangle (see Internal-GUITextureClip).
Shader "Hidden/Internal-GUITextureBlit" {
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
			combine texture * primary, texture alpha * primary alpha
		}
		SetTexture [_GUIClipTexture] {
			Matrix [_GUIClipTextureMatrix]
			combine previous, previous * texture alpha
		}
	}
}

Fallback Off
}
