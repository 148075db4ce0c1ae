// Vertex-lit where the illumination texture's alpha lets the main colour glow without light.
Shader "Self-Illumin/VertexLit" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_SpecColor ("Spec Color", Color) = (1,1,1,1)
	_Shininess ("Shininess", Range (0.1, 1)) = 0.7
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Illum ("Illumin (A)", 2D) = "white" {}
	_EmissionLM ("Emission (Lightmapper)", Float) = 0
}

SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 100
	Pass {
		Name "BASE"
		Material {
			Diffuse [_Color]
			Ambient [_Color]
			Shininess [_Shininess]
			Specular [_SpecColor]
		}
		Lighting On
		SeparateSpecular On
		// Half the colour where lit at full glow: the doubling below brings it back to the colour.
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

Fallback "VertexLit"
}
