// Diffuse where the illumination texture's alpha lets the main colour glow without light.
Shader "Self-Illumin/Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Illum ("Illumin (A)", 2D) = "white" {}
	_EmissionLM ("Emission (Lightmapper)", Float) = 0
}

SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 200
	Pass {
		Name "BASE"
		Material {
			Diffuse [_Color]
			Ambient [_Color]
		}
		Lighting On
		SetTexture [_Illum] {
			constantColor (0.5, 0.5, 0.5, 0.5)
			Combine constant lerp (texture) primary
		}
		SetTexture [_MainTex] {
			constantColor [_Color]
			Combine texture * previous DOUBLE, texture * constant
		}
	}
}

Fallback "Self-Illumin/VertexLit"
}
