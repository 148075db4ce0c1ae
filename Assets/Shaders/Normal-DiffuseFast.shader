// The older, cheaper diffuse: it draws with the diffuse pass itself.
Shader "Legacy Shaders/Diffuse Fast" {
Properties {
	_Color ("Main Color", Color) = (1,1,1,1)
	_MainTex ("Base (RGB)", 2D) = "white" {}
}

SubShader {
	Tags { "RenderType" = "Opaque" }
	LOD 150
	UsePass "Diffuse/BASE"
}

Fallback "VertexLit"
}
