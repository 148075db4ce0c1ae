/*
 * Checks a managed assembly and then, depth first, the assemblies it references, and returns the
 * first problem as text, or an empty string. Check parses bytes the caller already holds;
 * references are looked up in the search folders, mapped through AssemblyFileBytes and parsed the
 * same way. When images are needed, each parsed assembly is also held against its compiled image.
 * Results for references stay in m_References for the life of the checker, so a name reached by
 * several routes is examined once.
 */
#include "Runtime/Mono/AssemblyFileCheck.h"
#include "Runtime/Mono/AotImageFile.h"
#include "Runtime/Mono/ManagedAssemblyFile.h"
#include "Runtime/Utilities/File.h"

#include <climits>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string Shown(const std::string& path)
{
    // With the current directory "/game", "/game/Managed/A.dll" is shown as "Managed/A.dll". The
    // added slash keeps "/game2/A.dll" from being cut.
    std::string folder = File::GetCurrentDirectory();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!folder.empty() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
        return path.substr(folder.size());
    return path;
}

// The path with symbolic links resolved; the path itself when that fails.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}
} // namespace

bool IsPlainAssemblyFileName(const std::string& name)
{
    // CheckReference joins the name to a folder, so a separator would lead elsewhere. The explicit
    // length 3 makes the zero byte part of the refused set.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

AssemblyFileBytes::~AssemblyFileBytes()
{
    Release();
}

void AssemblyFileBytes::Release()
{
    // Needs the size that was mapped, so the fields are reset only afterwards. A second call finds
    // null and does nothing.
    if (m_Mapping != nullptr)
        munmap(m_Mapping, m_Size);
    m_Mapping = nullptr;
    m_Data = nullptr;
    m_Size = 0;
}

bool AssemblyFileBytes::Read(const std::string& path)
{
    Release();
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status;
    // Only regular files are taken. An empty one succeeds with null data and size 0, as mmap
    // refuses a length of 0.
    bool ok = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0;
    if (ok && status.st_size > 0)
    {
        // Populated at once: the page cache's pages mapped in one pass rather than a fault for each.
        void* mapping = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ,
                             MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
        ok = mapping != MAP_FAILED;
        if (ok)
        {
            m_Mapping = mapping;
            m_Data = static_cast<const char*>(mapping);
            m_Size = static_cast<size_t>(status.st_size);
        }
    }
    // The mapping stays valid after its descriptor is closed.
    close(descriptor);
    return ok;
}

AssemblyFileCheck::AssemblyFileCheck(std::vector<std::string> searchFolders, bool needsImages)
    : m_SearchFolders(std::move(searchFolders)), m_NeedsImages(needsImages)
{
}

std::string AssemblyFileCheck::Check(const std::string& path, const std::string& bytes)
{
    return Check(path, bytes.data(), bytes.size());
}

// The path serves for messages and for finding the image; the contents come from `data`.
std::string AssemblyFileCheck::Check(const std::string& path, const char* data, size_t size)
{
    ManagedAssemblyInfo info;
    std::string problem;
    if (!ReadManagedAssembly(data, size, info, problem))
        return "The assembly " + Shown(path) + " is damaged: " + problem;
    if (m_NeedsImages)
    {
        problem = CheckImage(path, path + ".so", info.moduleVersionID);
        if (!problem.empty())
            return problem;
    }
    for (const std::string& reference : info.references)
    {
        problem = CheckReference(reference, path);
        if (!problem.empty())
            return problem;
    }
    return std::string();
}

std::string AssemblyFileCheck::CheckImage(const std::string& assemblyPath, const std::string& imagePath,
                                          const std::string& moduleVersionID)
{
    if (!IsFileCreated(imagePath))
        return "The assembly " + Shown(assemblyPath) + " has no ahead-of-time compiled image";
    std::string recordedID;
    std::string problem;
    if (!ReadAotImage(imagePath, recordedID, problem))
        return "The ahead-of-time compiled image " + Shown(imagePath) + " is damaged: " + problem;
    // An image without a recorded ID is accepted, since there is nothing to compare.
    if (!recordedID.empty() && recordedID != moduleVersionID)
        return "The ahead-of-time compiled image " + Shown(imagePath) +
               " was compiled from another build of " + Shown(assemblyPath);
    return std::string();
}

std::string AssemblyFileCheck::CheckReference(const std::string& name, const std::string& referrer)
{
    auto known = m_References.find(name);
    if (known != m_References.end())
        return known->second;
    // The empty entry is made before the references are followed. If A references B and B
    // references A, the inner lookup finds A's empty text and returns, which ends the recursion.
    std::string& problem = m_References[name];
    if (!IsPlainAssemblyFileName(name))
        return problem = "The assembly " + Shown(referrer) + " references \"" + name +
                         "\", which is no plain assembly name";
    std::string path;
    // The first folder that has the file wins, so the order of the search folders matters.
    for (const std::string& folder : m_SearchFolders)
    {
        const std::string candidate = folder + "/" + name + ".dll";
        if (IsFileCreated(candidate))
        {
            path = candidate;
            break;
        }
    }
    std::string result;
    AssemblyFileBytes bytes;
    if (path.empty())
    {
        std::string folders;
        for (const std::string& folder : m_SearchFolders)
            folders += (folders.empty() ? "" : ", ") + Shown(folder);
        result = "The assembly " + Shown(referrer) + " references " + name + ", which is missing (no " +
                 name + ".dll in " + folders + ")";
    }
    else if (!bytes.Read(path))
        result = "The assembly " + Shown(path) + " cannot be read";
    else
    {
        ManagedAssemblyInfo info;
        std::string why;
        if (!ReadManagedAssembly(bytes.Data(), bytes.Size(), info, why))
            result = "The assembly " + Shown(path) + " is damaged: " + why;
        else
        {
            // The image is looked for beside the file that a symbolic link leads to, not beside
            // the link.
            if (m_NeedsImages)
                result = CheckImage(path, Resolved(path) + ".so", info.moduleVersionID);
            bytes.Release(); // not held while the references are read
            // Stops at the first problem, which is then recorded for this assembly too and passed
            // up to its referrers.
            for (size_t i = 0; i < info.references.size() && result.empty(); ++i)
                result = CheckReference(info.references[i], path);
        }
    }
    return problem = result; // map entries stay where they are while others are added
}
