// Runtime/Mono/MonoUtility.h
// Conversions every binding uses, and calling managed methods.
//
// Strings: managed strings are UTF-16, engine strings UTF-8. `MonoStringNew` never answers null: a
// null text gives the empty string, and bytes that are not valid UTF-8 each become U+FFFD (the
// runtime's own constructor answers null for them, which would hand scripts a null where a string
// is promised). `MonoStringToCpp` answers "" for null; short ASCII strings (at most 256 units, all
// below 128) are copied directly.
//
// The collector moves objects: the helpers here take and return managed objects only for the
// duration of a call. Native records keep managed objects through GC handles (MonoExportUtility.h).
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include <string>

std::string MonoStringToCpp(MonoString* string);
// The same into `result`, whose storage is reused.
void MonoStringToCpp(MonoString* string, std::string& result);
MonoString* MonoStringNew(const char* text);
MonoString* MonoStringNew(const std::string& text);
// Copies `length` bytes, terminates them and converts: a NUL inside the range ends the string there.
MonoString* MonoStringNewLength(const char* text, int length);
// Copies `count` units as bytes into `output` (room for count bytes) while every unit is below 128;
// false at the first unit of 128 or more.
bool FastTestAndConvertUtf16ToAscii(char* output, const mono_unichar2* units, int count);
// UTF-8 to UTF-16 with each invalid byte replaced by U+FFFD (also for encoded surrogates, overlong
// forms and values above U+10FFFF). Exposed for tests.
std::u16string ConvertUtf8ToUtf16Replacing(const char* text, size_t length);
// The same into `out`, whose storage is reused.
void ConvertUtf8ToUtf16Replacing(const char* text, size_t length, std::u16string& out);
// True when the text is well-formed UTF-8 (the runtime's own constructor would accept it).
bool IsValidUtf8(const char* text);

// Element count of an array, 0 for null.
int mono_array_length_safe(MonoArray* array);
// An array of `count` elements of the value class copied from `source`; 0 elements for a null source.
MonoArray* CreateStructArray(const void* source, int count, MonoClass* elementClass);
// A new one-dimensional array of `count` elements of `elementClass` (null for a null class), as
// mono_array_new makes it. On the main thread the array class's vtable is kept per element class:
// the runtime's own call looks the array class up under its locks every time (about 400
// instructions, a fifth of a script combining meshes from their channel arrays).
MonoArray* NewMonoArray(MonoClass* elementClass, uintptr_t count);
// Forgets the kept array vtables (the assemblies or the domain are going away).
void ResetMonoArrayClassCache();

// True for a non-null boxed boolean whose value is not 0.
bool MonoObjectToBool(MonoObject* object);

// Runs the parameterless constructor declared by the object's own class (not its bases), if any;
// the exception it throws lands in *exception (null otherwise).
void mono_runtime_object_init_exception(MonoObject* object, MonoObject** exception);
// The same, logging the exception (LogException, no context).
void mono_runtime_object_init_log_exception(MonoObject* object);
// A new object of the class in the current domain with that constructor run (an exception it throws
// is logged); null when the runtime cannot make one.
MonoObject* NewInstanceWithConstructor(MonoClass* klass);

// A direct native entry point of the method: always null, because the engine runs every call into
// managed code through the runtime's invoke (the fast-invoke switch is off).
void* ResolveMonoMethodPointer(MonoDomain* domain, MonoMethod* method);
// Invokes the method without arguments on `target` (null for static methods).
MonoObject* mono_runtime_invoke_profiled_fast(MonoMethod* method, void* entryPoint, MonoObject* target,
                                              MonoObject** exception, MonoClass* unused);
// The same, reading a boxed boolean result: false without result or after an exception.
bool mono_runtime_invoke_profiled_fast_bool(MonoMethod* method, void* entryPoint, MonoObject* target,
                                            MonoObject** exception, MonoClass* unused);

// Attaches the calling native thread to the runtime when it is not attached yet (a thread must be
// attached before it touches managed objects); answers whether this call attached it, so that the
// caller can detach it again with DetachThreadFromScripting.
bool AttachThreadToScriptingIfNeeded();
void DetachThreadFromScripting();
