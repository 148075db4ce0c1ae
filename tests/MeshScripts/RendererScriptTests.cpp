// The managed Renderer members run by scripts on the real runtime: shared and instantiated materials,
// the refused null array, flags, lightmap settings, matrices and bounds, the shadow flags of queued
// draws, and drawing with a pass the script set up (without a device no shader is supported: the
// drawing itself is proved by the player).
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

TEST(RendererScripts, MaterialsAreSharedOrTheRenderersOwnAndNullSlotsStayEmpty)
{
    EXPECT_EQ(ScriptFixtureRuntime::CallString("Materials"),
              "none True 1, shared True 1, own True 'solid (Instance)' kept True slot True, "
              "array 3 solid null solid, copies 1 True, null raises 'material array is null' 1");
}

TEST(RendererScripts, FlagsLightmapSettingsMatricesAndBoundsReadBack)
{
    InstallRenderLoopHooks(); // the bounds come through the rendering services
    ConsoleCapture console;
    EXPECT_EQ(ScriptFixtureRuntime::CallString("State"),
              "enabled True False, shadows False False, lightmap -1 3 -1, tiling 0.5 0.25 0.125 1, "
              "bounds 10 2 2, corner 12 2 back 1, visible False, batched False");
    EXPECT_NE(console.Text().find("Lightmap index must be less than 256"), std::string::npos)
        << console.Text();
}

TEST(RendererScripts, RenderBeforeAnyPassAndAPassOutsideTheShaderAreRefusedWithTheirMessages)
{
    ConsoleCapture console;
    EXPECT_EQ(ScriptFixtureRuntime::CallString("ScriptPasses"), "passes 0, pass 2 False");
    EXPECT_NE(console.Text().find("Render requires material.SetPass before!"), std::string::npos)
        << console.Text();
    EXPECT_NE(
        console.Text().find("Trying to access pass 2, but material 'solid' subshader (0) has only 0 valid "
                            "passes."),
        std::string::npos)
        << console.Text();
}

TEST(RendererScripts, SubsetSlotsOutsideTheLimitAreRefusedWithTheirMessage)
{
    ConsoleCapture console;
    EXPECT_EQ(ScriptFixtureRuntime::CallString("SubsetSlots"),
              "slots -1:1 256:1 2147483647:1 2:3, batch 0 True True True True");
    for (const char* slot : {"-1", "256", "2147483647"})
        EXPECT_NE(console.Text().find(std::string("Renderer.SetSubsetIndex: material slot ") + slot +
                                      " is outside 0 - 255"),
                  std::string::npos)
            << slot << "\n"
            << console.Text();
}

TEST(RendererScripts, RenderTexturesConvertDepthBitsAndTheTemporaryPoolReusesReleasedTextures)
{
    EXPECT_EQ(ScriptFixtureRuntime::CallString("RenderTextures"),
              // Without a device there are no mipmapped render textures.
              "size 64x32 depth 16 8>16 32>24 -1>0 24>24, wider 128 as texture 128, flags False True False, "
              "offset 0, pool reused True second True");
}

TEST(RendererScripts, DrawingCallsRefuseMissingCubeMapsMaterialsAndPassesWithTheirMessages)
{
    ConsoleCapture console;
    EXPECT_EQ(ScriptFixtureRuntime::CallString("DrawingRefusals"), "cube False False True, ids True True");
    for (const char* message :
         {"Cubemap must not be null", "Graphics.Blit: material is null",
          "Graphics.BlitMultiTap: material is null", "DrawMesh requires material.SetPass before!"})
        EXPECT_NE(console.Text().find(message), std::string::npos) << message << "\n" << console.Text();
    // DrawMeshNow and the four older immediate DrawMesh forms.
    const std::string text = console.Text();
    const std::string refused = "DrawMesh requires material.SetPass before!";
    int count = 0;
    for (size_t at = text.find(refused); at != std::string::npos; at = text.find(refused, at + 1))
        ++count;
    EXPECT_EQ(count, 5) << text;
}

// A missing argument is checked before the object: logged even on a destroyed camera or material.
TEST(RendererScripts, CopiesAndTheFilterLookAtTheirArgumentBeforeTheObject)
{
    ConsoleCapture console;
    EXPECT_EQ(ScriptFixtureRuntime::CallString("ArgumentsFirst"),
              "camera null none filtered none True source NullReferenceException, "
              "material null none source NullReferenceException");
    EXPECT_NE(console.Text().find("Camera to copy from must not be null"), std::string::npos)
        << console.Text();
    EXPECT_NE(console.Text().find("Trying to copy properties from null material."), std::string::npos)
        << console.Text();
}

// The shadow flags of a queued draw reach its one-frame renderer as the script gave them, in both
// forms; the forms without flags give both true.
TEST(RendererScripts, QueuedDrawsKeepTheirShadowFlags)
{
    Camera* camera = dynamic_cast<Camera*>(
        Object::IDToPointer(std::stoi(ScriptFixtureRuntime::CallString("QueuedShadowFlags"))));
    ASSERT_NE(camera, nullptr);
    std::vector<IntermediateRenderer*>& queued = GetCameraCuller(*camera).GetIntermediateRenderers();
    std::string seen;
    for (IntermediateRenderer* renderer : queued)
        seen += std::to_string(renderer->GetLayer()) + (renderer->GetCastShadows() ? "c" : "-") +
                (renderer->GetReceiveShadows() ? "r " : "- ");
    ClearIntermediateRendererList(queued, 0);
    ScriptFixtureRuntime::Call("ForgetFlagsViewer");
    EXPECT_EQ(seen, "1-- 2-r 3c- 4-r 5c- 6cr 7cr ");
}
