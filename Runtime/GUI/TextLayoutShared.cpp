/*
 * Supplies the default font, the tab-stop arithmetic and the kerning search that both text layouts
 * call.
 */
#include "Runtime/GUI/TextLayoutShared.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Misc/BuiltinResourceManager.h"

#include <algorithm>
#include <cmath>

namespace
{
PPtr<Font> gDefaultFont;
}

Font* GetDefaultTextFont()
{
    if (static_cast<Font*>(gDefaultFont) == nullptr)
        gDefaultFont = GetBuiltinResource<Font>("Arial.ttf");
    return gDefaultFont;
}

float CalculateTabStop(float x, float distance)
{
    if (!(distance > 0.0f))
        return x;
    float q = x / distance;
    // Truncation goes towards zero, so a negative quotient is pushed down first: x = -5 with stops
    // 10 apart gives -0.5, then about -1.5, cut to -1, and the stop is 0.
    if (q < 0.0f)
        q -= 0.99999994f;
    // Truncated in float: a far pen never reaches an out-of-range integer conversion.
    return distance * (std::trunc(q) + 1.0f);
}

const float* FindKerningValue(const Font& font, uint16_t first, uint16_t second)
{
    const Font::KerningValues& table = font.GetKerningValues();
    const Font::KerningPair key(first, second);
    Font::KerningCompare less;
    auto at = std::lower_bound(table.begin(), table.end(), key,
                               [&](const std::pair<Font::KerningPair, float>& e, const Font::KerningPair& k)
                               { return less(e.first, k); });
    // The search needs the table sorted by KerningCompare; it lands on the first entry not below
    // the key, which may be another pair.
    return at != table.end() && !less(key, at->first) ? &at->second : nullptr;
}
