// Runtime/Mono/AssemblyFileCheck.h
// What the script manager checks before it hands an assembly to the scripting runtime, which aborts the
// process on a file it cannot use (ManagedAssemblyFile.h and AotImageFile.h say what is read of each file).
//
// - An assembly name from a data file is a plain file name: a file directly inside the Managed folder.
// - An assembly to load is a usable assembly; under full AOT its image (<path>.so) is a usable shared
//   object compiled from it.
// - Every assembly it references, and theirs in turn, is found as "<name>.dll" in one of the runtime's
//   search folders and is usable, with a usable image of its own under full AOT. The runtime looks for
//   that image beside the file a symbolic link resolves to, and so does the check.
//
// Problems are sentences that name the file, its path shown relative to the current directory when it
// lies below it ("Managed/System.dll").
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Not empty, not "." or "..", and without '/', '\' or NUL.
bool IsPlainAssemblyFileName(const std::string& name);

// A whole file's bytes for the checks, mapped read-only instead of copied: the checks read its metadata
// and headers, so a copy's zeroed pages and the copying cost more than the reading (a core library of
// 5 MB: several milliseconds of the start-up). The runtime maps the assemblies it opens the same way.
class AssemblyFileBytes
{
public:
    AssemblyFileBytes() = default;
    ~AssemblyFileBytes();
    AssemblyFileBytes(const AssemblyFileBytes&) = delete;
    AssemblyFileBytes& operator=(const AssemblyFileBytes&) = delete;

    // False when the file cannot be opened or read; an empty file reads as no bytes.
    bool Read(const std::string& path);
    void Release();
    const char* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    const char* m_Data = nullptr;
    size_t m_Size = 0;
    void* m_Mapping = nullptr;
};

class AssemblyFileCheck
{
public:
    // `searchFolders`: the absolute folders the runtime resolves references in, in order.
    AssemblyFileCheck(std::vector<std::string> searchFolders, bool needsImages);

    // The first problem of the assembly read from `path` (absolute) as `bytes`, of its image or of what it
    // references; empty when all are usable. References already checked by this object are not read again.
    std::string Check(const std::string& path, const std::string& bytes);
    std::string Check(const std::string& path, const char* data, size_t size);
    // Takes the reference `name` as usable without reading it: another check of the same folders has
    // passed it (the core library, checked before the runtime started).
    void TakeAsChecked(const std::string& name) { m_References[name].clear(); }

private:
    std::string CheckImage(const std::string& assemblyPath, const std::string& imagePath,
                           const std::string& moduleVersionID);
    std::string CheckReference(const std::string& name, const std::string& referrer);

    std::vector<std::string> m_SearchFolders;
    bool m_NeedsImages;
    // Reference names checked or being checked (cycles end there), with their problem.
    std::map<std::string, std::string> m_References;
};
