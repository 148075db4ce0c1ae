// Runtime/Mono/ManagedAssemblyFile.h
// Reading what the script manager must know of an assembly file (a CLI image) before the scripting
// runtime is handed it (its ahead-of-time image: AotImageFile.h). The runtime trusts the file: on a
// damaged one it aborts or crashes, so every offset, size and index it would follow is checked here
// first.
//
// Checked (ECMA-335 partition II): the DOS and PE headers, the section table, the CLI header and the
// metadata it names lie inside the file; the metadata root's streams lie inside the metadata; the
// tables of the "#~" (or "#-") stream lie inside that stream, and every heap index, table index and
// coded index of every row lies inside its heap or table (a blob with its length prefix; a null coded
// index is 0 whole); type references nested in type references end; every signature (of fields, methods,
// member references, locals, properties, type-signature rows and generic instantiations) follows its
// grammar to its last byte and names types inside their tables; the method bodies' headers and code and
// the manifest resources lie inside the file. Exactly one Module and one Assembly row. Not checked: custom
// attribute values, constants, the user-string heap and method bodies.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct ManagedAssemblyInfo
{
    // The module version ID as the runtime writes it: "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper case.
    std::string moduleVersionID;
    // The names of the referenced assemblies (AssemblyRef rows), in table order.
    std::vector<std::string> references;
};

// False with `problem` (a phrase without the file's name) when `bytes` are no usable assembly.
bool ReadManagedAssembly(const std::string& bytes, ManagedAssemblyInfo& info, std::string& problem);
// The same for the `size` bytes at `data`.
bool ReadManagedAssembly(const void* data, size_t size, ManagedAssemblyInfo& info, std::string& problem);
