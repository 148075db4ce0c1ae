// No sub-shader of its own: normal maps need per-pixel lighting, which fixed-function passes cannot do, so this draws as "Transparent/Diffuse".
// The properties stay declared so that materials keep their values for richer devices.
Shader "Transparent/Bumped Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
}

Fallback "Transparent/Diffuse"
}
