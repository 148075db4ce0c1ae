// No sub-shader of its own: normal maps need per-pixel lighting, which fixed-function passes cannot do, so this draws as "Self-Illumin/Diffuse".
// The properties stay declared so that materials keep their values for richer devices.
Shader "Self-Illumin/Bumped Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
	_Illum ("Illumin (A)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
	_EmissionLM ("Emission (Lightmapper)", Float) = 0
}

Fallback "Self-Illumin/Diffuse"
}
