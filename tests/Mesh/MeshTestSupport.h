// Shared pieces of the mesh tests: the engine core started with the mesh class (and a probe component
// that records the mesh notices it receives), meshes that destroy themselves, and small builders.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"

#include <memory>
#include <string>
#include <vector>

enum MeshTestClassIDs
{
    CLASS_MeshUserProbe = 194
};

// A component that joins a mesh's users and records "modify", "bounds" and "delete" notices.
class MeshUserProbe : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(MeshUserProbe, Quelt::Component)
public:
    MeshUserProbe(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}

    void Watch(Mesh& mesh) { mesh.AddObjectUser(m_Node); }
    std::string Take();

    ListNode<Object> m_Node{this};
    std::vector<std::string> m_Seen;
    // Leaves the mesh's list from inside the next notice.
    bool m_LeaveWhenTold = false;
};

struct MeshDestroyer
{
    void operator()(Object* object) const;
};
template <class T> using Owned = std::unique_ptr<T, MeshDestroyer>;

Owned<Mesh> NewMesh();
Owned<MeshUserProbe> NewProbe();

// A unit quad in the xy plane, facing -z (towards a viewer at -z): 4 vertices, one list sub-mesh
// (0, 1, 2), (0, 2, 3).
void FillQuad(Mesh& mesh, float size = 1.0f);
