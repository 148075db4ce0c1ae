// No sub-shader of its own: parallax offsets need per-pixel programs, so this draws as "Transparent/Bumped Diffuse".
// The properties stay declared so that materials keep their values for richer devices.
Shader "Transparent/Parallax Diffuse" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_Parallax ("Height", Range (0.005, 0.08)) = 0.02
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
	_BumpMap ("Normalmap", 2D) = "bump" {}
	_ParallaxMap ("Heightmap (A)", 2D) = "black" {}
}

Fallback "Transparent/Bumped Diffuse"
}
