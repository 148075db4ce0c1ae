// The managed mesh API run by scripts on the real runtime: channel copies, triangles and sub-meshes,
// refusals that log and change nothing, null arrays, bounds, combining, skins and BoneWeight's
// identity.
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>

namespace
{
// Runs one named script method per test on a runtime that this environment starts before the first
// test; googletest owns the environment object. Most scripts do a series of mesh calls and return
// a line of text with what they read back, which the test compares whole, so a change to a
// script's wording or order must be made here too. Where a message is expected, a ConsoleCapture
// is created before the call. The tests that receive the mesh itself destroy it at the end.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptFixtureRuntime(
        QUELT_TEST_MANAGED_DIR, "QueltMeshScripts.dll", "the mesh scripts", "QueltMeshTest", "MeshScripts"));

MonoObject* Call(const char* method)
{
    return ScriptFixtureRuntime::Call(method);
}

std::string CallString(const char* method)
{
    return ScriptFixtureRuntime::CallString(method);
}

Mesh* CallMesh(const char* method)
{
    Object* object = MonoObjectToObject(Call(method));
    // The class is checked before the cast, so a script that returns some other object gives null
    // and the caller's ASSERT_NE stops the test.
    return object && object->IsDerivedFrom(ClassID(Mesh)) ? static_cast<Mesh*>(object) : nullptr;
}

} // namespace

TEST(MeshScripts, ANewMeshIsAnEngineMeshOfItsOwn)
{
    Mesh* mesh = CallMesh("NewSquare");
    ASSERT_NE(mesh, nullptr);
    // A mesh made by a script at run time has a negative instance ID.
    EXPECT_LT(mesh->GetInstanceID(), 0);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    // Six indices are the square's two triangles, so the collision triangles are there without a
    // separate request.
    EXPECT_EQ(mesh->GetCollisionTriangles().size(), 6u);
    DestroySingleObject(mesh);
}

TEST(MeshScripts, ChannelsAreCopiedAndEmptyChannelsReadEmpty)
{
    ConsoleCapture console;
    // The short array is refused and the four earlier normals stay, while a null array is accepted
    // and empties the channel.
    EXPECT_EQ(CallString("Channels"), "normals 0, colors 0, uv2[2].x 1, uv1[0].y 5, green 128/255, "
                                      "normals after a short array 4 z -1, after null 0");
    EXPECT_EQ(Occurrences(console.Text(),
                          "Mesh.normals is out of bounds. The supplied array needs to be the same "
                          "size as the Mesh.vertices array."),
              1);
}

TEST(MeshScripts, TrianglesAndSubMeshes)
{
    ConsoleCapture console;
    // The list of all triangles joins the sub-meshes and expands the strip: 0 1 3 2 adds 0 1 3
    // and, with the second window swapped, 3 1 2. Asking for the strip of a list sub-mesh gives an
    // empty array, and so does an index out of range, but only the latter logs the message counted
    // below.
    EXPECT_EQ(CallString("SubMeshes"),
              "count 3, all 0 1 2 0 2 3 0 1 3 0 1 3 3 1 2, strip 0 1 3 2, strip of a list 0, "
              "out of range 0, after set_triangles 1");
    EXPECT_EQ(Occurrences(console.Text(), "Failed getting triangles. Submesh index is out of bounds."), 1u);
}

TEST(MeshScripts, SettingTrianglesWithoutACollisionRebuildKeepsTheOldCollisionTriangles)
{
    Mesh* mesh = CallMesh("WithoutCollisionRebuild");
    ASSERT_NE(mesh, nullptr);
    // These are still the square's triangles, although the script has set others since.
    EXPECT_EQ(mesh->GetCollisionTriangles(), (Mesh::CollisionTriangles{0, 1, 2, 0, 2, 3}));
    // The sub-mesh itself did change. The field is compared with 2, so it holds more than a yes or
    // no.
    EXPECT_EQ(mesh->GetSubMeshes()[0].isTriStrip, 2u);
    DestroySingleObject(mesh);
}

TEST(MeshScripts, RefusedEditsLogTheirMessageAndChangeNothing)
{
    ConsoleCapture console;
    // The values read after all the refusals are still those of the untouched square.
    EXPECT_EQ(CallString("Refusals"), "vertices 4, triangles 0 1 2 0 2 3, sub-meshes 1");
    const std::string text = console.Text();
    // Each message must appear exactly once, so a refusal that logs twice fails as well as one
    // that stays silent.
    for (const char* message :
         {"Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
          "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by "
          "the "
          "triangles array.",
          "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
          "Failed setting triangles. Some indices are referencing out of bounds vertices.",
          "Failed setting triangles. Submesh index is out of bounds.",
          "Mesh.subMeshCount can not be negative."})
        EXPECT_EQ(Occurrences(text, message), 1u) << message;
}

TEST(MeshScripts, NullVerticesAndTangentsRaiseAndOtherNullArraysEmpty)
{
    // Members of a destroyed mesh must raise too, instead of reading or writing a dead object.
    EXPECT_EQ(
        CallString("NullArrays"),
        "vertices raise '', tangents raise, others empty, destroyed vertices raise, destroyed members raise");
}

TEST(MeshScripts, BoundsRecalculationAndClear)
{
    // The optimized strip 1 2 0 3 draws 1 2 0 and, swapped, 0 2 3: the same two triangles as the
    // list 0 1 2 0 2 3, facing the same way.
    EXPECT_EQ(CallString("BoundsAndRecalculation"), "extents 1 1, set 3 4, recalculated 0, normal z -1, "
                                                    "optimized strip 1 2 0 3, cleared 0 1");
}

TEST(MeshScripts, CombiningMeshesFromScripts)
{
    ConsoleCapture console;
    // Combining a mesh into itself is refused with the message below, and its count stays at 8.
    EXPECT_EQ(CallString("Combining"), "merged 8 1 12 x 11, apart 2 x 1, into itself 8, null 0");
    EXPECT_EQ(Occurrences(console.Text(), "Output mesh can't be the same as one of the input meshes!"), 1u);
}

TEST(MeshScripts, BoneWeightsAndBindPosesCrossAsTheyAre)
{
    EXPECT_EQ(CallString("Skin"), "weights 4 0.25 7, poses 3 2");
}

TEST(MeshScripts, BoneWeightHashAndEquality)
{
    // The == operator accepts a nearly equal weight where Equals wants an exact match. Comparing
    // with another type or with null answers False and does not raise.
    EXPECT_EQ(CallString("BoneWeightIdentity"),
              "hashes 0 -268435453, boxed -268435453, near == True Equals False != "
              "False, self Equals True, with a Vector4 False, with null False");
}

TEST(MeshScripts, AMeshFilterHoldsItsSharedMeshAndMakesItsOwnCopyOnce)
{
    // The render loop's services answer for the filter, as in the player.
    InstallRenderLoopHooks();
    // The first read of the filter's own mesh makes a copy, a second read returns that same copy,
    // and from then on the shared mesh is the copy as well.
    EXPECT_EQ(CallString("FilterMeshes"),
              "empty True, shared True, copy True 4, same copy True, now shared True, cleared True");
}
