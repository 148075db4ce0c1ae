// Full-screen copy of "_MainTex" for image effects: no depth test, no depth writes, no blending.
Shader "Hidden/BlitCopy" {
Properties {
	_MainTex ("Texture", 2D) = "white" {}
}

SubShader {
	Pass {
		ZTest Always
		Cull Off
		ZWrite Off
		Fog { Mode Off }
		SetTexture [_MainTex] {
			combine texture
		}
	}
}

Fallback Off
}
