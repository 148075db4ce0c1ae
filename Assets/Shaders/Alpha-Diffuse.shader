// Diffuse, blended over what is behind by the texture's alpha times the colour's alpha.
Shader "Transparent/Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
}

SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	LOD 200
	ZWrite Off
	Blend SrcAlpha OneMinusSrcAlpha
	ColorMask RGB
	Pass {
		Name "BASE"
		Material {
			Diffuse [_Color]
			Ambient [_Color]
		}
		Lighting On
		SetTexture [_MainTex] {
			constantColor [_Color]
			Combine texture * primary DOUBLE, texture * constant
		}
	}
}

Fallback "Transparent/VertexLit"
}
