// External/vorlex/ShaderParser.h
// The grammar of the Vorlex shader language. yyparse reads the lexer's token stream and fills
// g_ParserCurrentShader; render state is inherited through g_StateStack, where every Category,
// SubShader, Pass, Material and Fog block works on a pushed copy of the state around it.
//
// Before yyparse the caller sets g_ParserCurrentShader, g_ParserCurrentErrors and
// g_ParserCurrentRendererType, pushes the root state and calls SetupLexer; afterwards it calls
// TearDownLexer and clears the stack (an aborted parse leaves its pushed states there).
//
// There is no error recovery: the first token the grammar does not allow adds
// "Parse error: syntax error" at the current line and ends the parse; the records filled so far
// are then to be discarded. Parses do not nest.
#pragma once
#include "External/vorlex/ParserRecords.h"

#include <memory>
#include <string>
#include <vector>

class ShaderErrors;

extern ParserShader* g_ParserCurrentShader;
extern ShaderErrors* g_ParserCurrentErrors;
// Selects which named sub-programs are kept (the OpenGL ES 1.x device reports 7).
extern int g_ParserCurrentRendererType;
// Set as soon as the shader's name has been read.
extern std::string g_LastParsedShaderName;
// Bottom = the root state; owned by the stack.
extern std::vector<std::unique_ptr<ParserShaderState>> g_StateStack;
// The programs of the pass being parsed, by type (1 "vp", 2 "fp"); owned until the pass takes them.
extern ParserProgram* g_CurrentPrograms[3];

// 0 on success, 1 on a syntax error (or a missing shader or root state), 2 when the parser stack
// would exceed 10,000 entries ("Parse error: memory exhausted").
int yyparse();
// Adds "Parse error: <message>" at the current line as an error to g_ParserCurrentErrors.
void yyerror(const char* message);

// Pushes a copy of the top state (a default state when the stack is empty).
void PushShaderState();
// Removes and frees the top state.
void PopShaderState();
// Empties the program slots without freeing (the programs have been handed on).
void ClearCurrentPrograms();

// The shader channel code of a channel name, ignoring case ("VERTEX", "NORMAL", "COLOR", "TEXCOORD",
// "TEXCOORD1", "TANGENT"); -1 when unknown.
int GetParserChannelFromName(const std::string& name);
