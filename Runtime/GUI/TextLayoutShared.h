// Runtime/GUI/TextLayoutShared.h
// What the GUI's cached layouts and the 3-D text layout share: the built-in font, the tab-stop rule and
// the kerning lookup. Main thread only.
#pragma once
#include <cstdint>

class Font;

// The built-in "Arial.ttf", looked up once and then kept; null while the built-in file lacks it.
Font* GetDefaultTextFont();
// The first tab stop strictly after `x` for stops `distance` apart (a pen exactly on a stop moves on
// to the next). A distance that is not above 0 has no stops: `x` is answered unchanged.
float CalculateTabStop(float x, float distance);
// The kerning value of the pair (first, second), or null when the font's table lacks it.
const float* FindKerningValue(const Font& font, uint16_t first, uint16_t second);
