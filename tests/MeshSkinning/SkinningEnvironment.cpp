// Starts the engine core once with the mesh class, whose skin forms the skinning reads.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"

#include <gtest/gtest.h>

namespace
{
class SkinningEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterMeshClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

[[maybe_unused]] ::testing::Environment* const gSkinningEnvironment =
    ::testing::AddGlobalTestEnvironment(new SkinningEnvironment);
} // namespace
