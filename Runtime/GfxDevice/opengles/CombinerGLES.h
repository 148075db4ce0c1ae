// Texture-environment combiners: turns the texture stages of a fixed-function pass into
// OpenGL ES 1.1 GL_COMBINE state.
//
// Combiner word (one for colour, one for alpha):
//   bits 0-7   second argument: bits 0-1 source, bits 2-7 operand
//   bits 8-15  function: with bit 15 clear the function index (0-7); with bit 15 set an
//              interpolation whose third argument is bits 8-9 (source) and 10-12 (operand);
//              bits 13-14 must then be 0
//   bits 16-23 first argument: bits 16-17 source, bits 18-23 operand
//   bits 24-31 scale, sent as a float
// Sources: 0 previous, 1 texture, 2 constant, 3 primary colour. Operands: 0 colour, 1 alpha,
// 2 one minus colour, 3 one minus alpha; alpha arguments and the interpolation's third argument
// always use the alpha operands. Functions: replace, modulate, add, add signed, subtract,
// interpolate, dot3 RGB, dot3 RGBA.
#pragma once

#include <cstdint>

namespace Vorlex
{
class PropertySheet;
struct TextureBinding;
} // namespace Vorlex

enum
{
    kCombinerInterpolateBit = 0x8000
};

class TextureCombinersGLES
{
public:
    // Null when the stage count exceeds the texture units, a stage's colour word is a malformed
    // interpolation, or a stage's texture environment is not supported; null marks the pass as not
    // supported on this device. The stages are not copied: the pass owns them.
    static TextureCombinersGLES* Create(int count, const Vorlex::TextureBinding* stages,
                                        const Vorlex::PropertySheet* props);

    int GetStageCount() const { return m_StageCount; }
    const Vorlex::TextureBinding* GetStages() const { return m_Stages; }

private:
    TextureCombinersGLES(int count, const Vorlex::TextureBinding* stages)
        : m_StageCount(count), m_Stages(stages)
    {
    }

    int m_StageCount;
    const Vorlex::TextureBinding* m_Stages;
};

// Sends, for the active texture unit, what differs between the cached and the new words, and
// updates both caches. A dot3 colour function also produces alpha, so the alpha word is then
// only recorded.
void ApplyCombinerGLES(unsigned& colorCache, unsigned& alphaCache, unsigned color, unsigned alpha);
