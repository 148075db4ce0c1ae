// Runtime/Misc/BuiltinResourceManager.h
// The objects of the built-in resource file (default shaders, fonts, materials, meshes, GUI skin
// textures, script objects), looked up by file name and class. One process-wide table: empty until
// InitializeAllResources registers the fixed rows of kBuiltinResourceTable; each row reserves an
// instance ID for its object without loading it, and the object is loaded from the resource file
// the first time a lookup resolves that ID.
//
// Lookups match the name byte-wise and the class exactly (a request under a base class such as
// Object finds nothing). A name that is not in the table answers null silently; a row whose object
// cannot be loaded, or is not of the requested class, logs "The resource <name> could not be loaded
// from the resource file!" and answers null, and is refused from then on: later lookups of it answer
// null without reading the file again and without a new line.
//
// Reserving instance IDs is the persistent manager's work (GetInstanceIDFromPathAndFileID); tests may
// reserve instead through SetBuiltinResourceInstanceIDSource. Without a persistent manager rows get
// instance ID 0 and every known name fails once with the message above. Filled on the main thread during
// start-up; afterwards only a row's refusal changes, on the main thread too.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include <string>
#include <vector>

// One object of the built-in resource file: its local identifier in the file, its file name and its
// class name.
struct BuiltinResourceRow
{
    int fileID;
    const char* name;
    const char* className;
};

// The fixed table of the built-in resource file, in registration order (112 rows). The data builder
// writes the file with these local identifiers.
extern const BuiltinResourceRow kBuiltinResourceTable[];
extern const int kBuiltinResourceTableSize;

// Replaces the persistent manager's reservation of an instance ID for (file path, local identifier);
// null restores the persistent manager's own.
typedef int (*BuiltinResourceInstanceIDSource)(const std::string& path, int fileID);
void SetBuiltinResourceInstanceIDSource(BuiltinResourceInstanceIDSource source);

class BuiltinResourceManager
{
public:
    // The path under which the built-in resource file is known; the player's start-up maps it onto
    // the file shipped with the game.
    static constexpr const char* kResourcePath = "Library/quelt default resources";

    struct Resource
    {
        const char* name = nullptr; // not owned: the table's literal
        int classID = 0;
        int fileID = 0;
        int instanceID = 0;
        bool refused = false; // its object could not be loaded (or was of another class) once
    };

    // Runs InitializeResources on the process-wide instance (once, from the graphics start-up).
    static void InitializeAllResources();

    // Registers the rows of kBuiltinResourceTable (replacing any earlier registration) and sorts them.
    void InitializeResources();
    // Appends a row and answers its reserved instance ID. The name must outlive the manager.
    int RegisterResource(int fileID, const char* name, const char* className);
    int RegisterShader(int fileID, const char* name);

    // The object of the row (name, class ID), loading it on demand; null as described above.
    Object* GetResource(int classID, const std::string& name);

    const std::string& GetResourcePath() const { return m_ResourcePath; }
    // The rows, sorted by name (strcmp) and then class ID after InitializeResources.
    const std::vector<Resource>& GetResources() const { return m_Resources; }

private:
    int RegisterResourceInternal(int fileID, const char* name, const char* className);

    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
};

BuiltinResourceManager& GetBuiltinResourceManager();

// The built-in object of type T with the given file name, or null.
template <class T> T* GetBuiltinResource(const std::string& name)
{
    return static_cast<T*>(GetBuiltinResourceManager().GetResource(T::GetClassIDStatic(), name));
}
