// Level objects and menu screens whose data lost a part they take from their scene, on the real
// runtime: each lost part is named once in the game's one line, no step raises, and the object does
// what it can without the part (driven by the LostPartProbes fixture in process).
#include "Runtime/BaseClasses/Tags.h"
#include "tests/Game/GameDataHome.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"
#include "tests/Support/TextSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The game's tags the probes give their objects, numbered as the game's build numbers them (its own tags
// from 20000, in the order of Tags.ownTags).
class GameLostParts : public GameDataHomeTest
{
protected:
    void SetUp() override
    {
        GameDataHomeTest::SetUp();
        RegisterTag(20005, "Bomb");
        RegisterTag(20007, "Victim");
    }
};
} // namespace

TEST_F(GameLostParts, EachLostPartIsNamedOnceAndItsObjectGoesOnWithoutIt)
{
    const struct
    {
        const char* method;
        const char* seen;
        std::vector<std::string> lines; // each once, followed by " (its data could not be read)"
    } cases[] = {
        // A target left standing by its explosion would be counted again by the next bomb.
        {"Target",
         "target trigger none hit ok counted 1 death ok",
         {"Missing lostTarget's BoxCollider", "Missing lostTarget's explosion prefab"}},
        {"Bomb", "bomb burst ok", {"Missing bomb's explosion prefab"}},
        {"Cannons",
         "shots cannonWithoutProjectile ok/0 cannonWithBodilessProjectile ok/0 cannonWhole ok/1",
         {"Missing cannonWithoutBarrel's Barrel", "Missing cannonWithoutMuzzle's Muzzle",
          "Missing cannonWithoutProjectile's projectile prefab",
          "Missing cannonWithBodilessProjectile's projectile prefab's Rigidbody"}},
        {"Balloon", "balloon step ok y 0.01", {"Missing lostBalloon's Pointer"}},
        // Stands 9 above the gate, whose box would have given the centre.
        {"Indicator",
         "indicator step ok at 4,11 finish ok",
         {"Missing lostGate's BoxCollider", "Missing lostIndicator's Spinner",
          "Missing lostIndicator's finish prefab"}},
        {"Zone",
         "zone scriptless ok busy False whole ok busy True rescue ok counted 1",
         {"Missing lostZone's rescue effect", "Missing scriptlessVictim's Victim",
          "Missing lostZone's MeshRenderer"}},
        {"Floating",
         "victim step ok floater enabled False",
         {"Missing bodilessVictim's Rigidbody", "Missing bodilessFloater's Rigidbody"}},
        // ExitGUI ends the GUI pass quietly, as where no skin can be read.
        {"Menus",
         "menu background raised ExitGUIException skin raised ExitGUIException sound ok stop ok",
         {"Missing MenuBaseAssets", "Missing soundlessAssets's AudioSource"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.method);
        ConsoleCapture console;
        EXPECT_EQ(ScriptFixtureRuntime::CallString("LostPartProbes", c.method), c.seen);
        const std::string text = console.Text();
        EXPECT_EQ(Occurrences(text, "Exception"), 0u) << text;
        for (const std::string& line : c.lines)
            EXPECT_EQ(Occurrences(text, line + " (its data could not be read)"), 1u) << line << "\n" << text;
    }
}
