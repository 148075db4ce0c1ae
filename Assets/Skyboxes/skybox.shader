// A six-sided sky in flat colours, one pass per face in the order +z, -z, +x, -x, +y, -y: a bright
// horizon around, a light zenith above and a dark ground below. Drawn behind everything, unlit and
// without fog or depth writes.
Shader "RenderFX/Skybox Faces" {
Properties {
	_Front ("Front (+Z)", Color) = (0.45, 0.65, 0.9, 1)
	_Back ("Back (-Z)", Color) = (0.4, 0.6, 0.85, 1)
	_Right ("Right (+X)", Color) = (0.5, 0.7, 0.9, 1)
	_Left ("Left (-X)", Color) = (0.35, 0.55, 0.8, 1)
	_Up ("Up (+Y)", Color) = (0.7, 0.85, 1, 1)
	_Down ("Down (-Y)", Color) = (0.2, 0.18, 0.15, 1)
}
SubShader {
	Tags { "Queue" = "Background" }
	Cull Off
	ZWrite Off
	Fog { Mode Off }
	Lighting Off
	Pass { Color [_Front] }
	Pass { Color [_Back] }
	Pass { Color [_Right] }
	Pass { Color [_Left] }
	Pass { Color [_Up] }
	Pass { Color [_Down] }
}
}
