// Diffuse with a second, detail texture modulated in at twice its value (grey 0.5 leaves the base).
Shader "Diffuse Detail" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Detail ("Detail (RGB)", 2D) = "gray" {}
}

SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 250
	Pass {
		Material {
			Diffuse [_Color]
			Ambient [_Color]
		}
		Lighting On
		SetTexture [_MainTex] {
			constantColor [_Color]
			Combine texture * primary DOUBLE, texture * constant
		}
		SetTexture [_Detail] {
			Combine previous * texture DOUBLE, previous
		}
	}
}

Fallback "Diffuse"
}
