// Building shaders from shader text: one parse (lexer and grammar of External/vorlex) turned into
// an IntShader with its sub-shaders, passes and default properties. Every block inherits from the
// root state below, so by default a pass tests depth LEqual, writes depth, culls back faces, blends
// One Zero, writes all colour channels, is unlit and follows the scene's fog.
//
// One parse runs at a time (the parser state is process-wide); shaders that building looks up
// (fallback, UsePass, dependencies) are parsed after the current parse has finished.
#pragma once

#include <cstddef>

class ShaderErrors;
struct ParserShader;
struct ParserShaderState;

namespace Vorlex
{
class IntShader;

// The root render state.
void CreateDefaultShaderState(ParserShaderState& state);
// Parses with the given renderer code; the parse records (caller owns them) or null on a syntax
// error. Leaves no parse globals set and no states on the stack.
ParserShader* PreParseShader(const char* text, size_t length, int rendererType, ShaderErrors& errors);
// Parses and builds. Null when the text does not parse, the errors hold an error (warnings do not
// count), or no sub-shader can run here ("No subshaders can run on this graphics card" is added as
// a warning unless the shader says Fallback Off). `outParsed` (optional) receives the parse records
// or null; the caller frees them. Errors not raised by GPU programs are cleared first.
IntShader* ParseShader(const char* text, size_t length, ParserShader** outParsed, ShaderErrors& errors);
} // namespace Vorlex
