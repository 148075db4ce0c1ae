// A projector's slide multiplied onto what it falls on: white leaves the surface as it is. The slide's
// coordinates are the object-space position (object-linear generation) through the projector's
// built-in matrix, which maps it into the projector's image; the slide's border must be white, as its
// edge texels are clamped out over everything else in the frustum. Drawn after the opaque geometry,
// pulled towards the camera so that it never fights the surface's own depth.
Shader "Projector/Multiply" {
Properties {
	_ShadowTex ("Cookie", 2D) = "white" { TexGen ObjectLinear }
}

SubShader {
	Tags { "RenderType" = "Transparent" }
	Pass {
		ZWrite Off
		Lighting Off
		Fog { Color (1, 1, 1, 1) }
		ColorMask RGB
		Blend DstColor Zero
		Offset -1, -1
		SetTexture [_ShadowTex] {
			Matrix [_Projector]
			combine texture
		}
	}
}
}
