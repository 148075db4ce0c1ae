// The small authored font of the GUI's text tests: letters A to z 10 pixels wide (glyph boxes from 2
// to 16 below the pen, a tenth of the texture each), a space 5 wide, lines 20 apart.
#pragma once
#include "Runtime/Filters/Misc/Font.h"

inline Font* MakeTestFont()
{
    Font* font = static_cast<Font*>(Object::Produce(ClassID(Font)));
    font->Reset();
    font->m_GridFont = false;
    font->m_LineSpacing = 20.0f;
    for (unsigned c = 'A'; c <= 'z'; ++c)
    {
        Font::CharacterInfo glyph;
        glyph.index = c;
        glyph.width = 10.0f;
        glyph.vert = Rectf(0.0f, -2.0f, 10.0f, -16.0f);
        glyph.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
        font->m_CharacterRects.push_back(glyph);
    }
    Font::CharacterInfo space;
    space.index = ' ';
    space.width = 5.0f;
    font->m_CharacterRects.push_back(space);
    font->AwakeFromLoad(kDefaultAwakeFromLoad);
    return font;
}
