/*
 * Carries remote calls and state streams between the native network code and managed scripts.
 * Outgoing arguments are checked against the declarations of the scripts' methods and written to a
 * bit stream without type tags; arriving ones are read back by the receiving method's own
 * declaration, so sender and receiver must declare the same parameters in the same order. For
 * script state, a managed stream object holds the packer's address during the callback, and
 * GetBoundPacker recovers it for the BitStream bindings. InstallNetworkScriptHooks has to run
 * first, because it hands out the addresses of these otherwise file-local functions.
 */
#include "Runtime/Export/Generated/NetworkScripting.h"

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
#include "Runtime/Network/NetworkScriptHooks.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cstring>
#include <vector>

// Index: parameter kinds | method lookup | packing | unpacking and invoking | state streams | installer

namespace
{
// Measured on the converted std::string, so in bytes and not in managed characters: a text with
// multi-byte characters reaches the limit sooner.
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
    // Travels exactly like kInt, as one 32-bit value; the separate kind exists because the managed
    // type is a struct and is recognised by its class.
    kNetworkPlayer,
    kNetworkViewID,
    kVector3,
    kQuaternion,
    kByteArray,
    // Supplied by the receiver and not sent. Packing refuses it as a given argument and accepts it
    // just as the one declared parameter left over after them.
    kMessageInfo,
    // Stands for every type KindOfType does not recognise, and for all types while there is no
    // MonoManager. Both packing and unpacking refuse it.
    kUnsupported,
};

// Basic types are told apart by their Mono type code. All structs share one code, so they are
// matched by exact class against the common classes; an enum also has the struct code and
// therefore ends as unsupported.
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
    // This code covers one-dimensional arrays of any element type, so the element decides: byte[]
    // is accepted, while int[] or string[] is not.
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
        // Must come before the comparisons: a null class would equal any entry of the common
        // classes that is itself null.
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

// Lists the declared types in order, without the implicit instance. A method that has no signature
// gives an empty list, the same as a method without parameters.
std::vector<MonoType*> DeclaredParameters(MonoMethod* method)
{
    std::vector<MonoType*> types;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    // The iterator must start as null and is advanced by each call; a null type marks the end.
    while (MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr)
        types.push_back(type);
    return types;
}

// ---- method lookup --------------------------------------------------------------------------------

enum class RPCLookup
{
    // Not an error for a single script: the walk goes on, and a message is logged just when no
    // script had the method.
    kNotInScript,
    kFound,
    // FindRPCMethod has already logged the reason, so callers add no message of their own.
    kFailed,
};

// Tells an absent method from an unusable one. The method is written to the out parameter even
// when the answer is kFailed for a missing attribute, so callers must go by the answer and not by
// the pointer.
RPCLookup FindRPCMethod(MonoBehaviour& script, const std::string& name, MonoMethod*& method)
{
    method = script.FindMethod(name.c_str());
    if (method == nullptr)
    {
        // With a managed instance the class is loaded, and the method is simply not there. Without
        // one, nothing can be said about the script's methods, so the lookup fails as a whole.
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
        // Without the attribute class nothing counts as marked, so the call is refused rather than
        // let through.
        marked = rpcAttribute && mono_custom_attrs_has_attr(attributes, rpcAttribute);
        // The attribute info belongs to the caller, so it is freed here, after its last use and
        // before either return.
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
        if (gameObject.GetComponentClassIDAtIndex(i) == ClassID(MonoBehaviour))
            ids.push_back(gameObject.GetComponentAtIndex(i).GetInstanceID());
    return ids;
}

// Answers null when the ID no longer leads to an object or leads to one that is not a script, so
// the result must be tested each time.
MonoBehaviour* ScriptFromID(int instanceID)
{
    return dynamic_pptr_cast<MonoBehaviour*>(Object::IDToPointer(instanceID));
}

// Hands `visit` (script, method), in component order, each script of the game object whose class has
// the RPC method `name`, until it answers false; a lookup that fails ends the walk. Answers kFailed
// then, kNotInScript when no script had the method, else kFound. Scripts are looked up by instance ID
// at their turn: a visit may destroy anything.
template <class Visit>
RPCLookup VisitRPCScripts(Quelt::GameObject& gameObject, const std::string& name, Visit visit)
{
    RPCLookup result = RPCLookup::kNotInScript;
    for (int id : ScriptComponentIDs(gameObject))
    {
        MonoBehaviour* script = ScriptFromID(id);
        MonoMethod* method = nullptr;
        if (!script)
            continue;
        const RPCLookup lookup = FindRPCMethod(*script, name, method);
        if (lookup == RPCLookup::kNotInScript)
            continue;
        // This overrides an earlier kFound. If the first script was visited and the second lacks
        // the attribute, the answer is kFailed although one visit took place.
        if (lookup == RPCLookup::kFailed)
            return RPCLookup::kFailed;
        result = RPCLookup::kFound;
        // Stopping early still answers kFound, so a visitor that stops because of an error has to
        // report it separately, as PackRPCParameters does with its own flag.
        if (!visit(*script, method))
            break;
    }
    return result;
}

// ---- packing --------------------------------------------------------------------------------------

std::string TypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    std::string text = name ? name : "";
    // The name is allocated by Mono for the caller, so it is copied first and then released with
    // mono_free.
    mono_free(name);
    return text;
}

// Checks the arguments against one method's declaration and, when `write` is set, appends them.
bool PackAgainstMethod(MonoMethod* method, MonoArray* arguments, BitStream& stream, bool write, int contextID)
{
    const char* methodName = mono_method_get_name(method);
    const std::vector<MonoType*> declared = DeclaredParameters(method);
    // A null array counts as no arguments, so calling a method without parameters works with
    // either null or an empty array.
    const size_t given = arguments ? mono_array_length(arguments) : 0;
    // One argument too few is let through for now, because the last declared parameter may be the
    // message info. With 3 declared, 3 or 2 given pass here, while 1 or 4 are refused.
    if (given != declared.size() && given + 1 != declared.size())
    {
        ErrorStringObject(Format("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                                 "match the rpc declaration. Expected %d but got %d parameters.",
                                 methodName, int(declared.size()), int(given)),
                          contextID);
        return false;
    }
    // Checking and writing go together, parameter by parameter, so a refusal at parameter 2 leaves
    // parameters 0 and 1 already in the stream. The caller learns of it through the false answer.
    for (size_t i = 0; i < declared.size(); ++i)
    {
        const RPCParameterKind kind = KindOfType(declared[i]);
        // Reached just when one argument is missing, and then on the last parameter. It has to
        // precede the array access below, since index i lies past the end of the given arguments.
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
        // Two different structs have the same type code, so a Vector3 given for a Quaternion would
        // pass a comparison of codes alone; the classes are compared as well.
        const bool bothValues = mono_type_get_type(actual) == MONO_TYPE_VALUETYPE &&
                                mono_type_get_type(declared[i]) == MONO_TYPE_VALUETYPE;
        if (mono_type_get_type(actual) != mono_type_get_type(declared[i]) ||
            (bothValues && mono_class_from_mono_type(actual) != mono_class_from_mono_type(declared[i])))
        {
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d didn't match the RPC "
                                     "declaration. Expected '%s' but got '%s'",
                                     methodName, int(i), TypeName(declared[i]).c_str(),
                                     TypeName(actual).c_str()),
                              contextID);
            return false;
        }
        // The actual kind: a declared byte[] given another array kind is refused here too.
        const RPCParameterKind actualKind = KindOfType(actual);
        if (kind == RPCParameterKind::kUnsupported || kind == RPCParameterKind::kMessageInfo ||
            actualKind != kind)
        {
            ErrorStringObject(Format("Sending RPC failed because '%s' parameter %d (%s) is not supported.",
                                     methodName, int(i), TypeName(actual).c_str()),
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
            // An overlong text is not refused: 5000 bytes are reported, cut to 4095 and still
            // sent, and the packing goes on as a success.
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
            // The unboxed struct is copied byte for byte, which relies on the managed and native
            // layouts being the same; NetworkBindings asserts the native one is trivially copyable
            // and 12 bytes long.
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
            // The length goes ahead of the bytes because the receiver has no other way to know it.
            // An empty array is sent as the count 0 alone.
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
                       MonoArray* arguments, int contextID)
{
    // The first script that has the method writes; the later ones only check.
    bool wrote = false;
    // Kept apart from the walk's answer, which is kFound even when the visitor stopped on a
    // mismatch.
    bool packed = true;
    const RPCLookup found =
        VisitRPCScripts(gameObject, name,
                        [&](MonoBehaviour&, MonoMethod* method)
                        {
                            // With two scripts that share the method name, the first call passes
                            // write as true and the second as false, so the arguments enter the
                            // stream once. A second script whose declaration does not fit still
                            // makes the whole send fail.
                            packed = PackAgainstMethod(method, arguments, stream, !wrote, contextID);
                            wrote = true;
                            return packed;
                        });
    if (found == RPCLookup::kNotInScript)
        ErrorStringObject(Format("RPC call failed because the function '%s' does not exist in the any script "
                                 "attached to'%s'",
                                 name.c_str(), gameObject.GetName()),
                          contextID);
    return found == RPCLookup::kFound && packed;
}

// ---- unpacking and invoking -----------------------------------------------------------------------

// One argument's storage: the largest value kind is the message info.
struct alignas(8) RPCArgumentSlot
{
    // Raw storage that each kind fills in its own form. A new value kind larger than the message
    // info would need a bigger slot.
    unsigned char bytes[sizeof(NetworkMessageInfo)];
};

// Answers whether the method ran without an exception; false logs nothing when `script` went.
bool UnpackAndInvokeOnScript(MonoBehaviour& script, MonoMethod* method, BitStream& stream,
                             const NetworkMessageInfo& info)
{
    const std::vector<MonoType*> declared = DeclaredParameters(method);
    RPCArgumentSlot slots[kMaximumRPCParameters];
    void* arguments[kMaximumRPCParameters] = {};
    // With more than 32 parameters the loop does not start, so the arrays are not overrun and
    // nothing is read; the call ends in the error below.
    bool mismatch = declared.size() > kMaximumRPCParameters;
    for (size_t i = 0; !mismatch && i < declared.size() && !stream.Failed(); ++i)
    {
        // Mono takes the address of the data for a value parameter but the object pointer itself
        // for a reference. The slot address is therefore the default, and the string and byte
        // array cases replace it.
        void* slot = slots[i].bytes;
        arguments[i] = slot;
        const RPCParameterKind kind = KindOfType(declared[i]);
        switch (kind)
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
            const int count = kind == RPCParameterKind::kVector3 ? 3 : 4;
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
                // The break leaves just the switch; it is the flag that ends the loop, before an
                // array of a bad length could be made.
                mismatch = true;
                break;
            }
            MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), count);
            stream.ReadBytes(reinterpret_cast<uint8_t*>(mono_array_addr_with_size(bytes, 1, 0)), count);
            arguments[i] = bytes;
            break;
        }
        case RPCParameterKind::kMessageInfo:
            // Reads nothing from the stream, which is why the sender may leave this parameter out.
            std::memcpy(slot, &info, sizeof(info));
            break;
        default:
            mismatch = true;
            break;
        }
    }
    MonoObject* instance = script.GetInstance();
    // A declaration that does not fit, a stream that ran out and a script without an instance
    // share one message. The method is not invoked with partly read arguments.
    if (mismatch || stream.Failed() || instance == nullptr)
    {
        ErrorStringObject(
            Format("Failed to invoke arriving RPC method because the parameters didn't match the "
                   "function declaration. '%s' of '%s'.",
                   mono_method_get_name(method), script.GetScriptClassName().c_str()),
            script.GetInstanceID());
        return false;
    }
    // Taken before the call, because the script may be gone afterwards and its ID is needed for
    // logging and for the check below.
    const int scriptID = script.GetInstanceID();
    MonoObject* exception = nullptr;
    // Passing the exception pointer makes Mono hand the exception back here instead of letting it
    // travel through native frames.
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogException(exception, scriptID);
        return false;
    }
    // The call may have destroyed the script: a coroutine starts only on a script still bound.
    MonoBehaviour* still = ScriptFromID(scriptID);
    // A void method gives no result and is done. Otherwise the ID must still lead to this same
    // script, and the script must still have its managed instance.
    if (result != nullptr && still == &script && still->GetInstance() != nullptr)
        still->HandleCoroutineReturnValue(method, result);
    return true;
}

void UnpackAndInvokeRPCMethod(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                              const NetworkMessageInfo& info)
{
    // Every attempt starts from the same place. If start is 96 and the first script fails after
    // reading up to 160, the next one reads from 96 again.
    const size_t start = stream.GetReadOffset();
    const std::string objectName = gameObject.GetName();
    // The first script whose invocation succeeds is the last.
    const RPCLookup found = VisitRPCScripts(gameObject, name,
                                            [&](MonoBehaviour& script, MonoMethod* method)
                                            {
                                                stream.SetReadOffset(start);
                                                // The negation turns success into a stop: after a
                                                // failed invocation the walk tries the next script
                                                // that has the method.
                                                return !UnpackAndInvokeOnScript(script, method, stream, info);
                                            });
    if (found == RPCLookup::kNotInScript)
        ErrorString(Format("RPC call failed because the function '%s' does not exist in any script attached "
                           "to'%s'",
                           name.c_str(), objectName.c_str()));
}

void InvokeOnNetworkInstantiate(int scriptInstanceID, const NetworkMessageInfo& info)
{
    // The script may have been destroyed since its ID was collected; that is passed over silently,
    // while a script without an instance is reported.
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
    // There are no arguments to read, so the method can take the message info or nothing at all.
    BitStream empty;
    UnpackAndInvokeOnScript(*script, method, empty, info);
}

// ---- state streams --------------------------------------------------------------------------------

// The managed stream's packer field; looked up once per class.
MonoClassField* PackerField(MonoClass* klass)
{
    // Holds the last class asked for, with its field. A failed lookup is remembered too, as null,
    // so it is not repeated for the same class.
    static MonoClass* s_Class = nullptr;
    static MonoClassField* s_Field = nullptr;
    if (klass != s_Class)
    {
        s_Class = klass;
        s_Field = klass ? mono_class_get_field_from_name(klass, "m_NativeRecord") : nullptr;
    }
    return s_Field;
}

// Stores the pointer value itself, which is why its address is passed. A null packer unbinds the
// stream.
void BindPacker(MonoObject* stream, BitstreamPacker* packer)
{
    if (MonoClassField* field = PackerField(mono_object_get_class(stream)))
        mono_field_set_value(stream, field, &packer);
}

// Lets one script read or write its state through a managed stream that wraps the packer. Scripts
// without the callback or an instance, and those on inactive objects, are skipped without a
// message and leave the packer untouched.
void SerializeScriptState(Quelt::Component& component, BitstreamPacker& packer,
                          const NetworkMessageInfo& info)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour*>(&component);
    MonoManager* manager = GetMonoManagerPtr();
    if (!behaviour || !manager)
        return;
    MonoObject* instance = behaviour->GetInstance();
    MonoMethod* method = behaviour->GetMethod(kSerializeNetView);
    MonoClass* streamClass = manager->GetCommonClasses().bitStream;
    Quelt::GameObject* gameObject = behaviour->GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive() || !instance || !method || !streamClass)
        return;
    // Taken before the call, since the script may destroy its game object and the ID is still
    // needed for the log.
    const int objectID = gameObject->GetInstanceID();
    // On the stack, where the collector sees (and keeps in place) the stream.
    MonoObject* stream = mono_object_new(mono_domain_get(), streamClass);
    BindPacker(stream, &packer);
    // The callback gets the address of this copy, so nothing it does can change the caller's const
    // info.
    NetworkMessageInfo copy = info;
    void* arguments[] = {stream, &copy};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    // Runs after an exception as well, because the invoke hands it back instead of throwing. The
    // packer belongs to the caller, so a script that keeps the stream must not reach it later.
    BindPacker(stream, nullptr);
    if (exception)
        LogException(exception, objectID);
}

// ---- installer ------------------------------------------------------------------------------------

void RegisterScriptRPC(const char* methodName)
{
    // A null or empty name is dropped here, so the network manager receives just real names.
    if (methodName && *methodName)
        NetworkManager::RegisterRPC(methodName);
}
} // namespace

// Answers null for a null stream, a class without the field and a stream outside its callback; the
// BitStream bindings turn each of these into the null-reference exception.
BitstreamPacker* GetBoundPacker(MonoObject* stream)
{
    if (!stream)
        return nullptr;
    MonoClassField* field = PackerField(mono_object_get_class(stream));
    BitstreamPacker* packer = nullptr;
    if (field)
        mono_field_get_value(stream, field, &packer);
    return packer;
}

void InstallNetworkScriptHooks()
{
    // Starts from the hooks already installed and replaces four entries, so any other entry keeps
    // its value when the whole record is set again.
    NetworkScriptHooks hooks = GetNetworkScriptHooks();
    hooks.packRPCParameters = &PackRPCParameters;
    hooks.unpackAndInvokeRPCMethod = &UnpackAndInvokeRPCMethod;
    hooks.invokeOnNetworkInstantiate = &InvokeOnNetworkInstantiate;
    hooks.serializeScriptState = &SerializeScriptState;
    SetNetworkScriptHooks(hooks);
    // The host announces every RPC method it finds; each name is registered with the network manager.
    MonoScript::ms_RegisterMonoRPC = &RegisterScriptRPC;
}
