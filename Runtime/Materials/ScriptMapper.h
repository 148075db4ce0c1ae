// `ScriptMapper` (a GlobalGameManager in manager slot 4): finds a shader by the name
// written inside its text. Fallbacks, passes used from other shaders, dependencies, scripts'
// Shader.Find and the camera's depth-texture shaders all look shaders up through FindShader.
//
// The mapping is data: the main data file lists every shader of the build with its name
// ("m_Shaders" / "m_ObjectToName": SInt32 count, then per entry the PPtr<Shader> and the name).
// The name index is derived and rebuilt after every read. Names from older engine versions are
// translated through a fixed table when no shader carries them.
//
// RegisterShaderNameLookup fills the shader runtime's findShader hook with this lookup.
#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Materials/Shader.h"

#include <map>
#include <string>

// Shaders by reference, with a name index derived from them.
class NameToObjectMap
{
public:
    typedef std::map<PPtr<Shader>, std::string> ObjectToName;
    typedef std::multimap<std::string, PPtr<Shader>> NameToObject;

    // The last resolvable shader of that name that is not a built-in hidden object (hide flags 13),
    // else the first resolvable one; null when none resolves.
    Shader* Find(const std::string& name) const;
    // Enters a reference under a name (a reference already present keeps its first name).
    void Add(PPtr<Shader> shader, const std::string& name);
    // Removes every index entry of the shader, then its reference; true when the index changed.
    bool Remove(PPtr<Shader> shader);
    void RebuildNameIndex();

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

    static const char* GetTypeString() { return "NameToObjectMap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ObjectToName, "m_ObjectToName");
        // Reading and remapping (which may rewrite the keys) both leave the index to rebuild.
        if (TransferIsReading(transfer))
            RebuildNameIndex();
        else if constexpr (requires { transfer.IsRemapPPtrTransfer(); })
            RebuildNameIndex();
    }

private:
    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(ScriptMapper, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(ScriptMapper)
public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }

    // The shader of that name; else, when the first row of the old-name table whose old name equals
    // the name exists, the shader of its current name (null or not); else null.
    Shader* FindShader(const std::string& name) const;
    // Enters a shader under its own name (the name inside its text).
    void AddShader(Shader& shader);
    // Forgets the shader; true when the name index changed.
    bool RemoveShader(Shader& shader);

    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
}

// The manager in slot 4 when it is a ScriptMapper; null otherwise.
ScriptMapper* FindScriptMapper();

// One row of the table of old shader names.
struct BackwardsCompatShaderName
{
    const char* oldName;
    const char* currentName;
};
extern const BackwardsCompatShaderName kBackwardsCompatShaderNames[36];

// Fills the shader runtime's findShader hook: the name map's FindShader, answering the shader's
// parsed form and instance ID (only that entry of the table changes).
void RegisterShaderNameLookup();
