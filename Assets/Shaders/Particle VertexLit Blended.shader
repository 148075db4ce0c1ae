// Lit, alpha-blended particles: the vertex colour stands for the material's ambient and diffuse.
Shader "Particles/VertexLit Blended" {
Properties {
	_EmisColor ("Emissive Color", Color) = (.2,.2,.2,0)
	_MainTex ("Particle Texture", 2D) = "white" {}
}

SubShader {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Cull Off
	ZWrite Off
	ColorMask RGB
	AlphaTest Greater .001
	Blend SrcAlpha OneMinusSrcAlpha
	Pass {
		Material {
			Emission [_EmisColor]
		}
		ColorMaterial AmbientAndDiffuse
		Lighting On
		SetTexture [_MainTex] {
			combine primary * texture
		}
	}
}
}
