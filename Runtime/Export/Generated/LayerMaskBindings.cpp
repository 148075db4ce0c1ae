// Native bodies of the QueltEngine.LayerMask internal calls (table: LayerMask.bindings).
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MonoUtility.h"

// The name of layer 0-31; "" for an unnamed layer and for any number outside 0-31 (a negative number
// converts to a large unsigned one, which the tag tables refuse the same way).
MonoString* LayerMask_CUSTOM_LayerToName(SInt32 layer)
{
    return MonoStringNew(LayerToString(static_cast<UInt32>(layer)));
}

// The layer of that name, -1 for a name that no layer has.
SInt32 LayerMask_CUSTOM_NameToLayer(MonoString* layerName)
{
    return static_cast<SInt32>(StringToLayer(MonoStringToCpp(layerName)));
}
