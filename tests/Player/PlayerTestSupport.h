// Shared set-up of the player tests: the engine's class registry started once through the data
// builder's start-up (so the same process can build data folders), with the player's settings and
// camera classes and a recording physics manager, and helpers to build a bundle and run plovex.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Tools/DataBuilder/DataBuilder.h"
#include "tests/Support/PictureCompare.h"
#include "tests/Support/ProcessRun.h"

#include <string>
#include <vector>

enum PlayerTestClassIDs
{
    CLASS_RecordingPhysics = 174
};

// Stands in for the physics manager (slot 10): counts the frame loop's hook calls.
class RecordingPhysics : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(RecordingPhysics, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(RecordingPhysics)
public:
    RecordingPhysics(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
    {
    }
    void PhysicsRefreshWhenPaused() override { ++refreshWhenPaused; }
    void PhysicsResetInterpolatedTransformPosition() override { ++resetInterpolation; }
    void PhysicsFixedUpdate() override { ++fixedUpdates; }
    void PhysicsDynamicUpdate() override { ++dynamicUpdates; }
    int refreshWhenPaused = 0;
    int resetInterpolation = 0;
    int fixedUpdates = 0;
    int dynamicUpdates = 0;
};
template <class TransferFunction> void RecordingPhysics::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Starts the registry once (idempotent).
void StartPlayerTestEngine();

// Builds the project into <scratch>/<name>/Data (with the built game's Managed folder and built-in
// resources linked in) and answers the bundle folder; empty with a test failure when the build fails.
// Files the description names ("textFile" strings, pictures) are read from `projectFolder`. A project
// with scripts (`options.managedFolder`) is built by the builder program in a process of its own, with
// its default options: the scripting runtime it hosts is not this program's to host.
std::string BuildTestBundle(const std::string& name, const std::string& projectText,
                            const std::string& projectFolder = std::string(),
                            const DataBuildOptions& options = DataBuildOptions());

// Runs plovex with the arguments (each quoted); `environment` holds extra NAME=VALUE settings.
ProcessResult RunPlovex(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment = {});
