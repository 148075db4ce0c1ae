// No sub-shader of its own: the vertex-lit pass already lights with a specular highlight, so this draws as "Transparent/Cutout/VertexLit".
// The properties stay declared so that materials keep their values for richer devices.
Shader "Transparent/Cutout/Specular" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_SpecColor ("Specular Color", Color) = (0.5, 0.5, 0.5, 1)
	_Shininess ("Shininess", Range (0.01, 1)) = 0.078125
	_MainTex ("Base (RGB) Trans (A)", 2D) = "white" {}
	_Cutoff ("Alpha cutoff", Range (0, 1)) = 0.5
}

Fallback "Transparent/Cutout/VertexLit"
}
