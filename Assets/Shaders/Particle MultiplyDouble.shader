// Multiplying particles at twice their value: grey leaves what is behind, darker darkens, lighter lightens.
Shader "Particles/Multiply (Double)" {
Properties {
	_MainTex ("Particle Texture", 2D) = "white" {}
}

Category {
	Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
	Blend DstColor SrcColor
	ColorMask RGB
	Cull Off Lighting Off ZWrite Off
	Fog { Color (0.5,0.5,0.5,0.5) }
	BindChannels {
		Bind "Color", color
		Bind "Vertex", vertex
		Bind "TexCoord", texcoord
	}
	SubShader {
		Pass {
			SetTexture [_MainTex] {
				combine texture * primary
			}
			SetTexture [_MainTex] {
				constantColor (0.5,0.5,0.5,0.5)
				combine previous lerp (previous) constant
			}
		}
	}
}
}
