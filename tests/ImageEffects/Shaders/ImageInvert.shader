// Image effect: writes one minus the source colour, over the whole target.
Shader "Hidden/Test Invert" {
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
			combine one - texture
		}
	}
}

Fallback Off
}
