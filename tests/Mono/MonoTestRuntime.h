#pragma once
// The embedded runtime shared by every test of this binary. Mono starts once per process
// (mono_jit_init can run once, mono_jit_cleanup once), so a gtest Environment owns it.
//
// Full AOT is the mode the player runs in; QUELT_MONO_JIT=1 in the environment (or a build with
// QUELT_MANAGED_AOT off) starts the JIT instead, for trying managed changes without AOT images.

#include <mono/jit/jit.h>
#include <mono/metadata/object.h>

#include <string>

namespace MonoTestRuntime
{
MonoDomain* Domain();
bool IsFullAot();

// Loads <fixture dir>/<name>.dll from memory under its absolute path (the AOT image is found as
// that path plus ".so"). Each fixture is loaded once per process; nullptr when it cannot be.
MonoImage* LoadFixture(const char* name);
std::string FixturePath(const char* name);

// Invokes the static method QueltTest.<klass>::<method> with argc arguments; *exception receives
// a thrown managed exception (nullptr otherwise). Fails the test when the method is missing.
MonoObject* InvokeStatic(MonoImage* image, const char* klass, const char* method, int argc, void** args,
                         MonoObject** exception);

// Reads a string property (Message, StackTrace) of a managed object; "(null)" when null.
std::string StringProperty(MonoObject* object, const char* property);
std::string ClassName(MonoObject* object);

// Arguments the QueltTest.Native::Record internal call received, last first; cleared by the call.
int TakeLastRecorded();
} // namespace MonoTestRuntime
