// Runtime/Graphics/TextureAtlas.h
// Packs 2-D textures into one atlas texture and reports where each landed, as rectangles in the
// atlas's 0-1 texture space. A binary packing tree is filled largest area first (equal areas keep
// their input order); the atlas starts at an estimated power-of-two size and grows, alternating sides,
// up to the maximum (a maximum that is no power of two is rounded down to one); when even the maximum
// square does not hold everything, the textures shrink to three quarters and packing starts over, at
// most 100 times. When every source is DXT1 or DXT5 with the same mip-map flag and nothing had to
// shrink, the atlas stays block-compressed and blocks are copied; otherwise it is ARGB32 with the
// sources drawn in (cleared to transparent black first).
//
// Failure (false, no rectangle written): 100 shrink rounds did not fit, or the atlas cannot be given
// storage of the packed size.
#pragma once
#include "Runtime/Math/Rect.h"

class Texture2D;

// The packer over distinct, non-null textures; `initFlags` are extra InitTexture flags of the atlas.
bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* rects,
                      int padding, int initFlags);

// The entry point: null inputs get (0, 0, 0, 0), repeated inputs share one placement. With
// `updateAtlas` the atlas gets its mip chain and is uploaded; `makeNoLongerReadable` then drops its
// pixels after the upload. True also when every input was null.
bool PackTextureAtlasSimple(Texture2D* atlas, int maxAtlasSize, int count, Texture2D** textures, Rectf* rects,
                            int padding, bool updateAtlas, bool makeNoLongerReadable);
