// Runtime/Mono/MonoIncludes.h
// The embedded runtime's public headers, in one place for the scripting host.
#pragma once
#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/utils/mono-logger.h>

#include "Runtime/BaseClasses/ObjectDefines.h"

// The engine's own name of the runtime's object type is the runtime's (ObjectDefines.h).
static_assert(sizeof(MonoObject) == 2 * sizeof(void*), "the runtime's object header is two words");

// Metadata flag values of ECMA-335 (the runtime's public headers do not carry its table definitions).
constexpr uint32_t MONO_METHOD_ATTR_STATIC = 0x0010;        // MethodAttributes.Static
constexpr uint32_t MONO_TYPE_ATTR_ABSTRACT = 0x0080;        // TypeAttributes.Abstract
constexpr uint32_t MONO_TYPE_ATTR_IMPORT = 0x1000;          // TypeAttributes.Import (COM)
constexpr uint32_t MONO_METHOD_IMPL_INTERNAL_CALL = 0x1000; // MethodImplAttributes.InternalCall
