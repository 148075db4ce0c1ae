// No sub-shader of its own: parallax offsets need per-pixel programs, so this draws as "Self-Illumin/Bumped Diffuse".
// The properties stay declared so that materials keep their values for richer devices.
Shader "Self-Illumin/Parallax Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_Parallax ("Height", Range (0.005, 0.08)) = 0.02
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Illum ("Illumin (A)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
	_ParallaxMap ("Heightmap (A)", 2D) = "black" {}
	_EmissionLM ("Emission (Lightmapper)", Float) = 0
}

Fallback "Self-Illumin/Bumped Diffuse"
}
