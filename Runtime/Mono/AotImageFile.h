// Runtime/Mono/AotImageFile.h
// Reading what the script manager must know of an assembly's ahead-of-time compiled image (an ELF shared
// object, <assembly>.so) before the scripting runtime loads it; the runtime aborts on one it cannot load.
//
// Checked: an ELF64 little-endian shared object for this machine whose program headers, section headers
// and loadable segments lie inside the file; every symbol of its symbol tables names a string inside its
// string table and, when defined, lies inside its section; every relocation (of its relocation sections
// and of the tables its dynamic section names) is of a kind of this machine, names a symbol of its table,
// writes inside the image and, when relative, points into it; the dynamic section's tables lie in the
// image's file bytes with this machine's entry sizes. What lies inside code and data is not checked (the
// runtime may still fail on it). The assembly ID that the ahead-of-time compiler recorded
// (the text at its local symbol "assembly_guid") is read when the symbol table holds it; the runtime
// refuses an image whose ID is not the assembly's module version ID.
#pragma once
#include <string>

// False with `problem` (a phrase without the file's name) when the file at `path` is no usable shared
// object for this machine. `assemblyID` gets the recorded assembly ID, empty when the image has no
// symbol table or no such symbol.
bool ReadAotImage(const std::string& path, std::string& assemblyID, std::string& problem);
