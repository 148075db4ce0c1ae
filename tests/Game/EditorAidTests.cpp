// The game's editor aids on the real runtime (the EditorAidProbes fixture): the collectable caster and
// the label display each draw their editor icon.
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

TEST(GameEditorAids, TheCasterAndTheLabelDisplayDrawTheirIcons)
{
    EXPECT_EQ(ScriptFixtureRuntime::CallString("EditorAidProbes", "EditorIcons"),
              "CollectableCaster=drawn GUIHud=drawn");
}
