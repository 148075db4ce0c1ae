// Runtime/Mono/ScriptStackTrace.h
// The script call stack of a logged line, built natively in the text the engine's managed stack-trace
// code gives, so that a script logging every contact allocates nothing managed for its trace.
//
// ExtractScriptStackTrace writes what StackTraceUtility.ExtractStackTrace answers when the engine calls
// it: the managed frames from the innermost outwards (runtime-invoke wrappers left out, as the
// runtime's stack trace leaves them out), one line each, "Namespace.Type:Method(ParamType, ParamType)"
// with " (at path:line)" where the frame has a source location and its type is not QueltEngine.Debug,
// the path without the project folder at its start; the walk ends at the engine's per-frame
// dispatcher (QueltEngine.ScriptCallDispatcher), past which no script code lies. The names are the
// runtime's: a nested type's namespace is its outermost type's, a parameter's type its short name
// with '&' for by-reference.
// StripScriptStackTrace is StackTraceUtility.PostprocessStacktrace with stripping on, applied to
// such a trace: of a run of engine or system frames only the last stays, without its location.
//
// Main thread only (the runtime attached, a domain current). The source locations come from the
// managed trace itself: the first time a frame (method and code offset) is walked, the trace is taken
// from StackTraceUtility.ExtractStackTrace, which allocates, and the location it shows for each frame
// is kept; a trace whose frames are all kept is written without managed code. ForgetScriptFrameLocations
// drops what is kept, as the script manager does whenever the assemblies are (re)loaded or unloaded.
#pragma once
#include <string>

// Fills `trace` (its storage kept); false, with `trace` empty, without the engine assembly's
// StackTraceUtility or when its ExtractStackTrace threw.
bool ExtractScriptStackTrace(std::string& trace);
// Fills `stripped` (its storage kept) from `trace`.
void StripScriptStackTrace(const std::string& trace, std::string& stripped);
// The folder taken off the paths: the one the script manager hands StackTraceUtility.SetProjectFolder.
void SetScriptStackTraceProjectFolder(const std::string& folder);
void ForgetScriptFrameLocations();
