// Starts the engine core once for the whole test program with the rendering area's classes
// registered before the placeholders, as the player's start-up does.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Graphics/GraphicsRegistration.h"

#include <gtest/gtest.h>

namespace
{
class GraphicsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterGraphicsClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

[[maybe_unused]] ::testing::Environment* const gGraphicsEnvironment =
    ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
} // namespace
