// External/vorlex/VorlexRuntime.h
// Start-up and clean-up of the shader language's process-wide state, and the two services this
// library borrows from the shader runtime above it.
//
// The property sheets (the global sheet, the default texture environments) and the property-name
// table live in the shader runtime, which links this library, not the other way round. That runtime
// installs its hooks before InitVorlex runs:
//   - SetPropertyRuntimeHooks: what InitVorlex and CleanupVorlex do to the property sheets and the
//     property-name table;
//   - SetPropertyNameResolver: turns a property name into its FastPropertyName index for the parse
//     records. Until one is installed a private table stands in: names are case-sensitive and get
//     indices 0, 1, 2, ... in order of first use.
#pragma once

namespace Vorlex
{
// Largest LOD any shader may use; INT_MAX at start and after InitVorlex.
extern int g_GlobalMaximumShaderLOD;
// Fog mode used by passes whose own fog mode is -1 (global); written by the render settings.
extern int g_GlobalFogMode;

// Runs once (later calls do nothing): maximum LOD = INT_MAX, then the installed start-up hook.
void InitVorlex();
// The installed clean-up hook, then empties the tag dictionary (IDs restart at 0) and the keyword
// table. Does not re-arm InitVorlex.
void CleanupVorlex();

typedef void (*PropertyRuntimeHook)();
void SetPropertyRuntimeHooks(PropertyRuntimeHook initialize, PropertyRuntimeHook cleanup);

typedef int (*PropertyNameResolver)(const char* name);
// Null restores the private stand-in table.
void SetPropertyNameResolver(PropertyNameResolver resolver);
// The FastPropertyName index of a name, through the installed resolver.
int ResolvePropertyName(const char* name);
} // namespace Vorlex
