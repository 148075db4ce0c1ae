/*
 * Carries a script instance's own fields through whichever transfer is running, by describing the
 * instance and its class and handing both to TransferScriptData.
 */
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"

template <class TransferFunction>
void TransferScriptFields(MonoBehaviour& behaviour, TransferFunction& transfer)
{
    // Without an instance (missing script or class) nothing follows the engine fields.
    MonoObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return;
    // The class is taken from the object itself, so it is the instance's actual class.
    TransferScriptInstance info = MakeTransferScriptInstance(instance, mono_object_get_class(instance));
    TransferScriptData(info, transfer);
}

// The template body is visible only in this source file, so a further transfer kind links only
// once it has its own line here.
template void TransferScriptFields(MonoBehaviour&, ProxyTransfer&);
template void TransferScriptFields(MonoBehaviour&, StreamedBinaryWrite<false>&);
template void TransferScriptFields(MonoBehaviour&, StreamedBinaryRead<false>&);
template void TransferScriptFields(MonoBehaviour&, RemapPPtrTransfer&);
