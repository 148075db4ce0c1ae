// Immediate-mode GUI text: the glyph texture's alpha shapes the text in "_Color", blended by alpha
// and cut to the current GUI clip rectangle (see Internal-GUITextureClip).
Shader "Hidden/Internal-GUITextureClipText" {
Properties {
	_MainTex ("Texture", 2D) = "white" {}
	_Color ("Text Color", Color) = (1,1,1,1)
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
		Color [_Color]
		SetTexture [_MainTex] {
			combine primary, primary * texture alpha
		}
		SetTexture [_GUIClipTexture] {
			Matrix [_GUIClipTextureMatrix]
			combine previous, previous * texture alpha
		}
	}
}

Fallback Off
}
