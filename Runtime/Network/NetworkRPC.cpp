#include "Runtime/Network/NetworkRPC.h"

#include "Platform/Network/BitStream.h"
#include "Platform/Network/StringCompressor.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cstring>
#include <vector>

// Index: parameter kinds | method lookup | packing | unpacking and invoking | the view's calls | arrival

namespace
{
const int kScriptComponentClassID = 114;
const size_t kMaximumRPCStringBytes = 4095;
// Arguments of one arriving call live on the stack, where the collector sees them.
const size_t kMaximumRPCParameters = 32;

// ---- parameter kinds ------------------------------------------------------------------------------

enum class RPCParameterKind
{
    kBool,
    kInt,
    kFloat,
    kString,
    kNetworkPlayer,
    kNetworkViewID,
    kVector3,
    kQuaternion,
    kByteArray,
    kMessageInfo,
    kUnsupported,
};

RPCParameterKind KindOfType(MonoType* type)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return RPCParameterKind::kUnsupported;
    const CommonMonoClasses& common = manager->GetCommonClasses();
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN:
        return RPCParameterKind::kBool;
    case MONO_TYPE_I4:
        return RPCParameterKind::kInt;
    case MONO_TYPE_R4:
        return RPCParameterKind::kFloat;
    case MONO_TYPE_STRING:
        return RPCParameterKind::kString;
    case MONO_TYPE_SZARRAY:
    {
        MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(type));
        return mono_type_get_type(mono_class_get_type(element)) == MONO_TYPE_U1
                   ? RPCParameterKind::kByteArray
                   : RPCParameterKind::kUnsupported;
    }
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == nullptr)
            return RPCParameterKind::kUnsupported;
        if (klass == common.networkPlayer)
            return RPCParameterKind::kNetworkPlayer;
        if (klass == common.networkViewID)
            return RPCParameterKind::kNetworkViewID;
        if (klass == common.vector3)
            return RPCParameterKind::kVector3;
        if (klass == common.quaternion)
            return RPCParameterKind::kQuaternion;
        if (klass == common.networkMessageInfo)
            return RPCParameterKind::kMessageInfo;
        return RPCParameterKind::kUnsupported;
    }
    default:
        return RPCParameterKind::kUnsupported;
    }
}

std::vector<MonoType*> DeclaredParameters(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    while (MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr)
        types.push_back(type);
    return types;
}

// ---- method lookup --------------------------------------------------------------------------------

enum class RPCLookup
{
    kNotInScript,
    kFound,
    kFailed,
};

RPCLookup FindRPCMethod(MonoBehaviour& script, const std::string& name, MonoMethod*& method)
{
    method = script.FindMethod(name.c_str());
    if (method == nullptr)
    {
        if (script.GetInstance() != nullptr)
            return RPCLookup::kNotInScript;
        ErrorStringObject(
            Format("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                   name.c_str()),
            script.GetInstanceID());
        return RPCLookup::kFailed;
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* rpcAttribute = manager ? manager->GetCommonClasses().rpc : nullptr;
    bool marked = false;
    if (MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method))
    {
        marked = rpcAttribute && mono_custom_attrs_has_attr(attributes, rpcAttribute);
        mono_custom_attrs_free(attributes);
    }
    if (!marked)
    {
        ErrorStringObject(Format("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                 "attribute. You need to add the RPC attribute in front of the function "
                                 "declaration",
                                 name.c_str(), script.GetScriptClassName().c_str()),
                          script.GetInstanceID());
        return RPCLookup::kFailed;
    }
    return RPCLookup::kFound;
}

// The instance IDs of the game object's script components, in component order.
std::vector<int> ScriptComponentIDs(Quelt::GameObject& gameObject)
{
    std::vector<int> ids;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (gameObject.GetComponentClassIDAtIndex(i) == kScriptComponentClassID)
            ids.push_back(gameObject.GetComponentAtIndex(i).GetInstanceID());
    return ids;
}

MonoBehaviour* ScriptFromID(int instanceID)
{
    return dynamic_pptr_cast<MonoBehaviour*>(Object::IDToPointer(instanceID));
}

// ---- packing --------------------------------------------------------------------------------------

const char* TypeName(MonoType* type)
{
    // Mono keeps the name; it is freed by the caller in Mono's API, so copy it into a lasting buffer.
    static std::string s_Name;
    char* name = mono_type_get_name(type);
    s_Name = name ? name : "";
    mono_free(name);
    return s_Name.c_str();
}

// Checks the arguments against one method's declaration and, when `write` is set, appends them.
bool PackAgainstMethod(MonoMethod* method, MonoArray* arguments, BitStream& stream, bool write, int contextID)
{
    const char* methodName = mono_method_get_name(method);
    const std::vector<MonoType*> declared = DeclaredParameters(method);
    const size_t given = arguments ? mono_array_length(arguments) : 0;
    if (given != declared.size() && given + 1 != declared.size())
    {
        ErrorStringObject(Format("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                                 "match the rpc declaration. Expected %d but got %d parameters.",
                                 methodName, int(declared.size()), int(given)),
                          contextID);
        return false;
    }
    for (size_t i = 0; i < declared.size(); ++i)
    {
        const RPCParameterKind kind = KindOfType(declared[i]);
        if (i == given)
        {
            if (kind == RPCParameterKind::kMessageInfo)
                return true;
            ErrorStringObject(Format("Sending RPC '%s' failed because the number of supplied parameters "
                                     "doesn't match the RPC declaration. Expected %d but got %d parameters.",
                                     methodName, int(declared.size()), int(given)),
                              contextID);
            return false;
        }
        MonoObject* argument = mono_array_get(arguments, MonoObject*, i);
        if (argument == nullptr)
        {
            ErrorStringObject(
                Format("Sending RPC failed because '%s' parameter %d was null", methodName, int(i)),
                contextID);
            return false;
        }
        MonoType* actual = mono_class_get_type(mono_object_get_class(argument));
        const bool bothValues = mono_type_get_type(actual) == MONO_TYPE_VALUETYPE &&
                                mono_type_get_type(declared[i]) == MONO_TYPE_VALUETYPE;
        if (mono_type_get_type(actual) != mono_type_get_type(declared[i]) ||
            (bothValues && mono_class_from_mono_type(actual) != mono_class_from_mono_type(declared[i])))
        {
            std::string expected = TypeName(declared[i]);
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d didn't match the RPC "
                                     "declaration. Expected '%s' but got '%s'",
                                     methodName, int(i), expected.c_str(), TypeName(actual)),
                              contextID);
            return false;
        }
        // The actual kind: a declared byte[] given another array kind is refused here too.
        const RPCParameterKind actualKind = KindOfType(actual);
        if (kind == RPCParameterKind::kUnsupported || kind == RPCParameterKind::kMessageInfo ||
            actualKind != kind)
        {
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d (%s) is not supported.",
                                     methodName, int(i), TypeName(actual)),
                              contextID);
            return false;
        }
        if (!write)
            continue;
        switch (kind)
        {
        case RPCParameterKind::kBool:
            stream.WriteBit(*static_cast<MonoBoolean*>(mono_object_unbox(argument)) != 0);
            break;
        case RPCParameterKind::kInt:
        case RPCParameterKind::kNetworkPlayer:
            stream.WriteInt32(*static_cast<int32_t*>(mono_object_unbox(argument)));
            break;
        case RPCParameterKind::kFloat:
            stream.WriteFloat(*static_cast<float*>(mono_object_unbox(argument)));
            break;
        case RPCParameterKind::kString:
        {
            std::string text = MonoStringToCpp(reinterpret_cast<MonoString*>(argument));
            if (text.size() > kMaximumRPCStringBytes)
            {
                ErrorStringObject("Strings sent via RPC calls may not be larger than 4096 UTF8 characters",
                                  contextID);
                text.resize(kMaximumRPCStringBytes);
            }
            StringCompressor::EncodeString(text, stream);
            break;
        }
        case RPCParameterKind::kNetworkViewID:
        {
            NetworkViewID id;
            std::memcpy(&id, mono_object_unbox(argument), sizeof(id));
            id.Write(stream);
            break;
        }
        case RPCParameterKind::kVector3:
        case RPCParameterKind::kQuaternion:
        {
            const int count = kind == RPCParameterKind::kVector3 ? 3 : 4;
            const float* values = static_cast<float*>(mono_object_unbox(argument));
            for (int c = 0; c < count; ++c)
                stream.WriteFloat(values[c]);
            break;
        }
        case RPCParameterKind::kByteArray:
        {
            MonoArray* bytes = reinterpret_cast<MonoArray*>(argument);
            const uint32_t count = uint32_t(mono_array_length(bytes));
            stream.WriteUInt32(count);
            stream.WriteBytes(reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(bytes, 1, 0)),
                              count);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

bool PackRPCParameters(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                       MonoArray* arguments, NetworkView& view)
{
    bool wrote = false;
    for (int id : ScriptComponentIDs(gameObject))
    {
        MonoBehaviour* script = ScriptFromID(id);
        MonoMethod* method = nullptr;
        if (!script)
            continue;
        const RPCLookup lookup = FindRPCMethod(*script, name, method);
        if (lookup == RPCLookup::kNotInScript)
            continue;
        if (lookup == RPCLookup::kFailed ||
            !PackAgainstMethod(method, arguments, stream, !wrote, view.GetInstanceID()))
            return false;
        wrote = true;
    }
    if (!wrote)
        ErrorStringObject(Format("RPC call failed because the function '%s' does not exist in the any script "
                                 "attached to'%s'",
                                 name.c_str(), gameObject.GetName()),
                          view.GetInstanceID());
    return wrote;
}

// ---- unpacking and invoking -----------------------------------------------------------------------

// One argument's storage: the largest value kind is the message info.
struct alignas(8) RPCArgumentSlot
{
    unsigned char bytes[sizeof(NetworkMessageInfo)];
};

// Answers whether the method ran without an exception; false logs nothing when `script` went.
bool UnpackAndInvokeOnScript(MonoBehaviour& script, MonoMethod* method, BitStream& stream,
                             const NetworkMessageInfo& info)
{
    const std::vector<MonoType*> declared = DeclaredParameters(method);
    RPCArgumentSlot slots[kMaximumRPCParameters];
    void* arguments[kMaximumRPCParameters] = {};
    bool mismatch = declared.size() > kMaximumRPCParameters;
    for (size_t i = 0; !mismatch && i < declared.size() && !stream.Failed(); ++i)
    {
        void* slot = slots[i].bytes;
        arguments[i] = slot;
        switch (KindOfType(declared[i]))
        {
        case RPCParameterKind::kBool:
            *static_cast<MonoBoolean*>(slot) = stream.ReadBit() ? 1 : 0;
            break;
        case RPCParameterKind::kInt:
        case RPCParameterKind::kNetworkPlayer:
            *static_cast<int32_t*>(slot) = stream.ReadInt32();
            break;
        case RPCParameterKind::kFloat:
            *static_cast<float*>(slot) = stream.ReadFloat();
            break;
        case RPCParameterKind::kString:
        {
            // A text that cannot be decoded arrives as null.
            std::string text;
            arguments[i] =
                StringCompressor::DecodeString(text, stream) ? MonoStringNew(text.c_str()) : nullptr;
            break;
        }
        case RPCParameterKind::kNetworkViewID:
        {
            NetworkViewID id;
            id.Read(stream);
            std::memcpy(slot, &id, sizeof(id));
            break;
        }
        case RPCParameterKind::kVector3:
        case RPCParameterKind::kQuaternion:
        {
            const int count = KindOfType(declared[i]) == RPCParameterKind::kVector3 ? 3 : 4;
            float* values = static_cast<float*>(slot);
            for (int c = 0; c < count; ++c)
                values[c] = stream.ReadFloat();
            break;
        }
        case RPCParameterKind::kByteArray:
        {
            // The count is checked against the bytes left before anything is made.
            const uint32_t count = stream.ReadCount(1);
            if (stream.Failed())
            {
                mismatch = true;
                break;
            }
            MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), count);
            stream.ReadBytes(reinterpret_cast<uint8_t*>(mono_array_addr_with_size(bytes, 1, 0)), count);
            arguments[i] = bytes;
            break;
        }
        case RPCParameterKind::kMessageInfo:
            std::memcpy(slot, &info, sizeof(info));
            break;
        default:
            mismatch = true;
            break;
        }
    }
    MonoObject* instance = script.GetInstance();
    if (mismatch || stream.Failed() || instance == nullptr)
    {
        ErrorStringObject(
            Format("Failed to invoke arriving RPC method because the parameters didn't match the "
                   "function declaration. '%s' of '%s'.",
                   mono_method_get_name(method), script.GetScriptClassName().c_str()),
            script.GetInstanceID());
        return false;
    }
    const int scriptID = script.GetInstanceID();
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogException(exception, scriptID);
        return false;
    }
    // The call may have destroyed the script: a coroutine starts only on a script still bound.
    MonoBehaviour* still = ScriptFromID(scriptID);
    if (result != nullptr && still == &script && still->GetInstance() != nullptr)
        still->HandleCoroutineReturnValue(method, result);
    return true;
}

void UnpackAndInvokeRPCMethod(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                              const NetworkMessageInfo& info)
{
    const size_t start = stream.GetReadOffset();
    const std::string objectName = gameObject.GetName();
    bool seen = false;
    for (int id : ScriptComponentIDs(gameObject))
    {
        MonoBehaviour* script = ScriptFromID(id);
        MonoMethod* method = nullptr;
        if (!script)
            continue;
        const RPCLookup lookup = FindRPCMethod(*script, name, method);
        if (lookup == RPCLookup::kNotInScript)
            continue;
        seen = true;
        if (lookup == RPCLookup::kFailed)
            return;
        stream.SetReadOffset(start);
        if (UnpackAndInvokeOnScript(*script, method, stream, info))
            return;
    }
    if (!seen)
        ErrorString(Format("RPC call failed because the function '%s' does not exist in any script attached "
                           "to'%s'",
                           name.c_str(), objectName.c_str()));
}
} // namespace

void InvokeOnNetworkInstantiate(int scriptInstanceID, const NetworkMessageInfo& info)
{
    MonoBehaviour* script = ScriptFromID(scriptInstanceID);
    if (!script)
        return;
    if (!script->GetInstance())
    {
        const Quelt::GameObject* owner = script->GetGameObjectPtr();
        ErrorString(Format("Network instantiated object, %s, has a missing script component attached",
                           owner ? owner->GetName() : ""));
        return;
    }
    MonoMethod* method = script->GetMethod(kNetworkInstantiate);
    if (!method)
        return;
    BitStream empty;
    UnpackAndInvokeOnScript(*script, method, empty, info);
}

// ---- the view's calls -----------------------------------------------------------------------------

void RegisterScriptRPC(const char* methodName)
{
    if (methodName && *methodName)
        NetworkManager::RegisterRPC(methodName);
}

void NetworkView::InitializeClass()
{
    MonoScript::ms_RegisterMonoRPC = RegisterScriptRPC;
}

// The checks both calls start with; answers the manager when the call may go on.
static NetworkManager* ManagerForOutgoingRPC(NetworkView& view, const std::string& name)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager || manager->GetPeerType() == NetworkManager::kDisconnected)
    {
        ErrorStringObject("Can't send RPC function since no connection was started.", view.GetInstanceID());
        return nullptr;
    }
    if (!manager->MaySend(int(view.GetGroup())))
    {
        manager->NetworkInfo(
            Format("RPC %s is ignored since the group of its network view is disabled.", name.c_str()));
        return nullptr;
    }
    return manager;
}

void NetworkView::RPCCall(const std::string& name, int mode, MonoArray* arguments)
{
    NetworkManager* manager = ManagerForOutgoingRPC(*this, name);
    if (!manager || !GetGameObjectPtr())
        return;
    mode &= 7;
    BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteBitsLittleEndian(uint32_t(mode), 3);
    const size_t header = stream.GetNumberOfBitsUsed();
    if (!PackRPCParameters(GetGameObject(), name, stream, arguments, *this))
        return;
    // What routing needs is taken now: the local call may destroy this view.
    const NetworkViewID viewID = m_ViewID;
    const uint32_t group = m_Group;
    const int target = mode & 3;
    const bool runHere = target == NetworkManager::kRPCTargetAll ||
                         (target == NetworkManager::kRPCTargetServer && manager->IsServer());
    if (runHere)
    {
        NetworkMessageInfo info;
        info.timestamp = manager->GetTime();
        info.sender = manager->GetPlayerID();
        info.viewID = viewID;
        BitStream local(stream.GetData(), stream.GetNumberOfBytesUsed());
        local.SetReadOffset(header);
        UnpackAndInvokeRPCMethod(GetGameObject(), name, local, info);
        manager = GetNetworkManagerPtr();
        if (!manager)
            return;
    }
    manager->PerformRPC(name, mode, stream, viewID, group);
}

void NetworkView::RPCCallSpecificTarget(const std::string& name, int player, MonoArray* arguments)
{
    NetworkManager* manager = ManagerForOutgoingRPC(*this, name);
    if (!manager || !GetGameObjectPtr())
        return;
    BitStream stream;
    m_ViewID.Write(stream);
    stream.WriteBitsLittleEndian(uint32_t(NetworkManager::kRPCTargetPlayer), 3);
    int targetPlayer = player;
    if (manager->GetPlayerEntry(player))
        stream.Write0();
    else if (manager->IsClient())
    {
        stream.Write1();
        stream.WriteInt32(player);
        targetPlayer = 0;
    }
    else
    {
        ErrorStringObject("Can't send RPC function because the target is not connected to the server.",
                          GetInstanceID());
        return;
    }
    if (!PackRPCParameters(GetGameObject(), name, stream, arguments, *this))
        return;
    if (NetworkManager::PlayerTable* entry = manager->GetPlayerEntry(targetPlayer))
        manager->PerformRPCSpecificTarget(name, *entry, stream, m_Group);
}

// ---- arrival --------------------------------------------------------------------------------------

void NetworkViewRPCCallScript(NetworkManager& manager, const std::string& name,
                              const RPCParameters& parameters)
{
    BitStream stream(parameters.input, (size_t(parameters.numberOfBitsOfData) + 7) / 8);
    NetworkViewID viewID;
    const bool readID = viewID.Read(stream);
    const int mode = int(stream.ReadBitsLittleEndian(3));
    if (!readID || stream.Failed())
    {
        manager.NetworkError(Format("Refused a truncated call '%s' from %s.", name.c_str(),
                                    parameters.sender.ToString().c_str()));
        return;
    }
    manager.NetworkLog(Format("Received RPC '%s'- mode %d - sender %s", name.c_str(), mode & 3,
                              parameters.sender.ToString().c_str()));
    if ((mode & 3) == NetworkManager::kRPCTargetPlayer && stream.ReadBit())
    {
        const int player = stream.ReadInt32();
        if (stream.Failed() || !manager.IsServer())
        {
            manager.NetworkError(Format("Refused a call '%s' to pass on to another player from %s.",
                                        name.c_str(), parameters.sender.ToString().c_str()));
            return;
        }
        manager.NetworkLog(Format("Relaying RPC '%s' to player %d", name.c_str(), player));
        BitStream relayed;
        viewID.Write(relayed);
        relayed.WriteBitsLittleEndian(uint32_t(mode), 3);
        relayed.Write0();
        while (stream.GetBitsLeft() > 0)
            relayed.WriteBit(stream.ReadBit());
        manager.PerformRPCRelaySpecific(name, relayed, player);
        return;
    }
    NetworkView* view = manager.ViewIDToNetworkView(viewID);
    if (!view || !view->GetGameObjectPtr())
    {
        manager.NetworkWarning(
            Format("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                   name.c_str(), viewID.ToString().c_str()));
        return;
    }
    if (!manager.MayReceiveFromPlayer(parameters.sender, int(view->GetGroup())))
    {
        manager.NetworkInfo(
            Format("RPC %s is ignored since the group of the network view is disabled.", name.c_str()));
        return;
    }
    if (!manager.MayRunArrivingRPC(name, mode, parameters.sender))
        return;
    const uint64_t timestamp = parameters.hasTimestamp ? parameters.timestamp : TransportPeer::GetTime();
    const size_t payloadStart = stream.GetReadOffset();
    BitStream whole(parameters.input, (size_t(parameters.numberOfBitsOfData) + 7) / 8);
    manager.PeformRPCRelayAll(name, mode, viewID, view->GetGroup(), timestamp, parameters.sender, whole);
    // Relaying may run nothing of scripts, but look the view up again all the same.
    view = manager.ViewIDToNetworkView(viewID);
    if (!view || !view->GetGameObjectPtr())
        return;
    NetworkMessageInfo info;
    info.timestamp = TimestampToSeconds(timestamp);
    info.sender = manager.GetIndexFromSystemAddress(parameters.sender);
    info.viewID = viewID;
    stream.SetReadOffset(payloadStart);
    UnpackAndInvokeRPCMethod(view->GetGameObject(), name, stream, info);
}
