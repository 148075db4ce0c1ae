// Native bodies of the QueltEngine.Random internal calls (table: Random.bindings): every draw comes
// from the scripts' one generator, gScriptingRand (main thread only).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Math/RandomDirections.h"
#include "Runtime/Utilities/Random.h"

// The first state word: the seed itself only until the next draw.
SInt32 Random_Get_Custom_PropSeed()
{
    return static_cast<SInt32>(gScriptingRand.x);
}

void Random_Set_Custom_PropSeed(SInt32 value)
{
    gScriptingRand.SetSeed(static_cast<uint32_t>(value));
}

float Random_Get_Custom_PropValue()
{
    return gScriptingRand.GetFloat();
}

void Random_CUSTOM_GetRandomUnitCircle(Vector2f& output)
{
    output = RandomPointInsideUnitCircle(gScriptingRand);
}
