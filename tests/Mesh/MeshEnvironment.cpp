// Starts the engine core once for the whole test program, with the mesh class registered before the
// placeholders as the player's start-up does.
#include "tests/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"

#include <gtest/gtest.h>

IMPLEMENT_CLASS_HAS_INIT(MeshUserProbe)

namespace
{
// One function is made for each name, so the handler needs no lookup to know which message
// arrived. The cast holds because InitializeClass registers it for MeshUserProbe only. The name is
// stored before the probe leaves the list, so the notice that makes it leave is still recorded.
template <const char* kName> void Record(Object* receiver, int, MessageData&)
{
    MeshUserProbe* probe = static_cast<MeshUserProbe*>(receiver);
    probe->m_Seen.push_back(kName);
    if (probe->m_LeaveWhenTold)
        probe->m_Node.RemoveFromList();
}
// These are named arrays because a string literal can't be a template argument.
constexpr char kModify[] = "modify";
constexpr char kBounds[] = "bounds";
constexpr char kDelete[] = "delete";

class MeshEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterMeshClasses();
        RegisterClass_MeshUserProbe();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        // Identifiers are set up before the class initialisers run and the handlers after them,
        // since MeshUserProbe::InitializeClass registers its handlers in between.
        Quelt::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership and
// deletes the environment itself.
[[maybe_unused]] ::testing::Environment* const gMeshEnvironment =
    ::testing::AddGlobalTestEnvironment(new MeshEnvironment);
} // namespace

void MeshUserProbe::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(ClassID(MeshUserProbe), kDidModifyMesh, &Record<kModify>, 0);
    Quelt::GameObject::RegisterMessageHandler(ClassID(MeshUserProbe), kDidModifyBounds, &Record<kBounds>, 0);
    Quelt::GameObject::RegisterMessageHandler(ClassID(MeshUserProbe), kDidDeleteMesh, &Record<kDelete>, 0);
}

// Joins the names in order of arrival and clears them, so each call reports only what came since
// the last one.
std::string MeshUserProbe::Take()
{
    std::string joined;
    for (const std::string& seen : m_Seen)
        joined += (joined.empty() ? "" : ",") + seen;
    m_Seen.clear();
    return joined;
}

void MeshDestroyer::operator()(Object* object) const
{
    DestroySingleObject(object);
}

Owned<Mesh> NewMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    mesh->Reset();
    return Owned<Mesh>(mesh);
}

Owned<MeshUserProbe> NewProbe()
{
    return Owned<MeshUserProbe>(static_cast<MeshUserProbe*>(Object::Produce(ClassID(MeshUserProbe))));
}

// The vertices go in first because SetTriangles refuses indices beyond the vertex count. The size
// is half an edge: 3 gives corners at -3 and 3.
void FillQuad(Mesh& mesh, float size)
{
    const Vector3f vertices[] = {{-size, -size, 0}, {-size, size, 0}, {size, size, 0}, {size, -size, 0}};
    const UInt16 triangles[] = {0, 1, 2, 0, 2, 3};
    mesh.SetVertices(vertices, 4);
    mesh.SetTriangles(triangles, 6, 0, false);
}
