// No sub-shader of its own: normal maps need per-pixel lighting, which fixed-function passes cannot do, so this draws as "Transparent/Specular".
// The properties stay declared so that materials keep their values for richer devices.
Shader "Transparent/Bumped Specular" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_SpecColor ("Specular Color", Color) = (0.5, 0.5, 0.5, 1)
	_Shininess ("Shininess", Range (0.01, 1)) = 0.078125
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
}

Fallback "Transparent/Specular"
}
