// Tools/DataBuilder/FontBaking.h
// Bitmap fonts baked at build time with FreeType from a font file that a Debian package installs under
// /usr/share/fonts (the built-in font's glyphs are never the face it is named after). The same
// description bakes the same atlas every time, so the font and its texture may be described
// separately and still agree:
//
//   Font       "bake": {"systemFont": "truetype/dejavu/DejaVuSans.ttf", "size": 16, "first": 32, "last": 126}
//              fills the glyph table (one glyph per character code from first to last that the face
//              has), line spacing, ascent, font size, start offset and kerning pairs; grid flag off.
//   Texture2D  "fontAtlas": the same object: the glyphs' coverage as an Alpha8 picture without mip maps.
//
// Glyph quads are in pixels relative to the pen on the baseline, y upward: (left bearing, top bearing,
// width, -height). The picture's first row is its bottom. "systemFont" is a relative path inside
// /usr/share/fonts without ".." parts; anything else is refused.
#pragma once
#include "Runtime/Filters/Misc/Font.h"

#include <cstdint>
#include <string>
#include <vector>

struct BakedFont
{
    int atlasWidth = 0;
    int atlasHeight = 0;
    std::vector<uint8_t> atlas; // atlasWidth * atlasHeight coverage bytes, bottom row first
    std::vector<Font::CharacterInfo> glyphs;
    Font::KerningValues kerning;
    float lineSpacing = 0.0f;
    float ascent = 0.0f;
    int size = 0;
    int first = 0;
};

struct FontBakeRequest
{
    std::string systemFont;
    int size = 16;
    int first = 32;
    int last = 126;
};

// False with `error` set when the path is refused, the file cannot be read or FreeType fails.
bool BakeFont(const FontBakeRequest& request, BakedFont& baked, std::string& error);

void RegisterFontBuilderFields();
