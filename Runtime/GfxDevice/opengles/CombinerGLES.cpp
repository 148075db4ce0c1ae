/*
 * Decodes packed combiner words into glTexEnv calls and vets the texture stages of a pass before
 * they are accepted. Create walks the stages in order and gives up at the first one that cannot be
 * used, so a non-null object means that all of them passed. ApplyCombinerGLES later compares a
 * stage's two words with the caller's caches and sends the ones that changed to the active texture
 * unit, colour first. Both words go through the same decoding: FunctionOf picks the function,
 * SendArguments the sources and operands.
 */
#include "Runtime/GfxDevice/opengles/CombinerGLES.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/GfxDevice/opengles/GLESDispatch.h"

namespace
{
const GLint kCombinerSourceTable[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLint kCombinerOperandTable[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_ALPHA};
const GLint kCombinerFuncTable[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                     GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};

struct Argument
{
    GLint source;
    GLint operand;
};

Argument DecodeArgument(unsigned bits, bool alphaOperand)
{
    // Setting the low bit turns a colour operand into its alpha twin: 0 becomes 1 and 2 becomes 3.
    // The final mask keeps the index inside the four-entry table whatever the upper operand bits
    // hold.
    const unsigned operand = (bits >> 2) & 0x3f;
    return {kCombinerSourceTable[bits & 3],
            kCombinerOperandTable[(alphaOperand ? (operand | 1) : operand) & 3]};
}

bool IsInterpolation(unsigned word)
{
    return (word & kCombinerInterpolateBit) != 0;
}

unsigned FunctionByte(unsigned word)
{
    return (word >> 8) & 0xff;
}

void SendArguments(unsigned word, bool alpha)
{
    const GLenum src0 = alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB;
    const GLenum src1 = alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB;
    const GLenum op0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
    const GLenum op1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
    // For example, 0x01010103 has first byte 0x01 (texture colour), second byte 0x03 (primary
    // colour) and function byte 1: texture times primary colour, at scale 1.
    const Argument first = DecodeArgument((word >> 16) & 0xff, alpha);
    const Argument second = DecodeArgument(word & 0xff, alpha);
    gGL.TexEnvi(GL_TEXTURE_ENV, src0, first.source);
    gGL.TexEnvi(GL_TEXTURE_ENV, op0, first.operand);
    gGL.TexEnvi(GL_TEXTURE_ENV, src1, second.source);
    gGL.TexEnvi(GL_TEXTURE_ENV, op1, second.operand);
    if (IsInterpolation(word))
    {
        // With function byte 0x81 the source is 1 and the operand is forced to alpha, so the
        // texture's alpha becomes the blend factor.
        const Argument third = DecodeArgument((word >> 8) & 0x1f, true);
        gGL.TexEnvi(GL_TEXTURE_ENV, alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB, third.source);
        gGL.TexEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB, third.operand);
    }
}

GLint FunctionOf(unsigned word)
{
    // The interpolation bit has to be tested first: masking 0x81 with 7 would give 1 and select
    // modulate.
    return IsInterpolation(word) ? GL_INTERPOLATE : kCombinerFuncTable[FunctionByte(word) & 7];
}
} // namespace

TextureCombinersGLES* TextureCombinersGLES::Create(int count, const Vorlex::TextureBinding* stages,
                                                   const Vorlex::PropertySheet* props)
{
    if (count < 0 || count > gGraphicsCaps.maxTexUnits)
        return nullptr;
    // A pass with no stages needs no stage support, so a count of 0 is accepted without it.
    if (count > 0 && !GfxDeviceServices::HasTextureStages())
    {
        QUELT_LOG("Texture stages cannot be read: no shader pass support is installed",
                  "Runtime/GfxDevice/opengles/CombinerGLES", kLogModeError);
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
    {
        TextureStageCombiner stage;
        GfxDeviceServices::GetTextureStage(stages, i, props, stage);
        if (IsInterpolation(stage.colorCombiner) && (stage.colorCombiner & 0x6000) != 0)
            return nullptr;
        if (!GfxDeviceServices::IsTextureStageSupported(stages, i, props))
            return nullptr;
    }
    return new TextureCombinersGLES(count, stages);
}

void ApplyCombinerGLES(unsigned& colorCache, unsigned& alphaCache, unsigned color, unsigned alpha)
{
    if (color != colorCache)
    {
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, FunctionOf(color));
        SendArguments(color, false);
        gGL.TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, (float)(color >> 24));
        colorCache = color;
        // The dot-product functions write alpha as well. Only a plain function byte names one;
        // with the interpolation bit its low bits are the third argument.
        if (!IsInterpolation(color) && (FunctionByte(color) & 7) > 5)
        {
            alphaCache = alpha;
            return;
        }
    }
    if (alpha != alphaCache)
    {
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, FunctionOf(alpha));
        SendArguments(alpha, true);
        gGL.TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, (float)(alpha >> 24));
        alphaCache = alpha;
    }
}
