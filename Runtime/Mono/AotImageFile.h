// Runtime/Mono/AotImageFile.h
// Reading what the script manager must know of an assembly's ahead-of-time compiled image (an ELF shared
// object, <assembly>.so) before the scripting runtime loads it; the runtime aborts on one it cannot load.
//
// Checked: an ELF64 little-endian shared object for this machine whose program headers, section headers
// and loadable segments lie inside the file. The assembly ID that the ahead-of-time compiler recorded
// (the text at its local symbol "assembly_guid") is read when the symbol table holds it; the runtime
// refuses an image whose ID is not the assembly's module version ID.
#pragma once
#include <string>

// False with `problem` (a phrase without the file's name) when the file at `path` is no usable shared
// object for this machine. `assemblyID` gets the recorded assembly ID, empty when the image has no
// symbol table or no such symbol.
bool ReadAotImage(const std::string& path, std::string& assemblyID, std::string& problem);
