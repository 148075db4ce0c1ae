// Tools/DataBuilder/AssetBuilders.h
// The builder's own fields of textures, meshes and audio clips (extra-field fillers, BuilderClassRegistry.h),
// which no class's Transfer names:
//
//   Texture2D  "picture": {"file": "Textures/checker.png", "format": "RGB565", "mipMaps": true}
//              A PNG or JPEG file inside the project folder, decoded and stored in the format given
//              (Alpha8, ARGB4444, RGB24, RGBA32, ARGB32 or RGB565; default RGBA32), with a full mip
//              chain unless "mipMaps" is false. Alpha8 keeps the picture's alpha. The picture sets the
//              size, format, mip flag and pixels, so the stored fields for them may not be given; the
//              sampler settings come from "m_TextureSettings" as usual. A Cubemap's picture is its six
//              square faces stacked, +X at the top; a Texture3D's is its "slices" (a power of two,
//              default 1) stacked, slice 0 at the top.
//   Mesh       "primitive": "Cube" (PrimitiveMeshes.h), or an authored mesh:
//              "vertices": [[x, y, z], ...], and optionally "normals", "uv", "uv2" (one per vertex),
//              "colors" ([r, g, b, a] in 0..1), "triangles": [...] (one triangle-list sub-mesh) or
//              "subMeshes": [{"triangles": [...]} or {"strip": [...]}, ...], "boneWeights":
//              [{"weights": [w0, ...], "bones": [b0, ...]}, ...] (up to four each) and "bindposes"
//              (matrices as objects of e00 ... e33 or arrays of the 16 elements row by row). Neither
//              form may be mixed with the stored arrays ("m_Vertices", "m_IndexBuffer", ...).
//   AudioClip  "sound": {"file": "Sounds/beep.wav"}
//              A WAV, AIFF, MP2/MP3, Ogg Vorbis or tracker-module (mod, s3m, xm, it) file inside the
//              project folder (or the generated folder: sounds made by the project's own script). Its
//              bytes become "m_AudioData" and its extension gives "m_Type" (0 for Ogg Vorbis, which the
//              kit recognises by its bytes); a file that no decoder understands is an error naming it.
//              A clip with "m_Stream" 2 keeps the bytes in the file's streaming resource image
//              ("<file>.streamingResourceImage") and refers to them by offset and size.
//
// Every mesh the builder writes, whichever way it was described, must keep the mesh's invariants
// (Mesh::FindInconsistency); otherwise the build fails naming what breaks them. Errors name the object
// and field, and the file for pictures.
#pragma once

void RegisterAssetBuilderFields();
// The audio clip's fields (AudioBuilder.cpp); RegisterAssetBuilderFields calls it.
void RegisterAudioBuilderFields();
