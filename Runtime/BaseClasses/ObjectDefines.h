// Runtime/BaseClasses/ObjectDefines.h
// What every engine class declaration needs: the creation and awake modes, the script runtime's
// opaque object type, the transfer kinds (declared only; the serialization layer defines them, and
// the meta flags in Runtime/Serialize/TransferFunctions/TransferBase.h), and the macros that give a
// class its class ID, factory, registration and transfer redirects.
//
// Declaring a class:
//
//     class NamedObject : public EditorExtension
//     {
//         REGISTER_DERIVED_CLASS(NamedObject, EditorExtension)
//         DECLARE_OBJECT_SERIALIZE(NamedObject)
//     public:
//         NamedObject(BaseAllocator* allocator, ObjectCreationMode mode);
//         ...
//     };
//
// and in its source file `IMPLEMENT_CLASS(NamedObject)` (or `IMPLEMENT_ABSTRACT_CLASS`, or
// `IMPLEMENT_CLASS_HAS_INIT` for a class with static InitializeClass/CleanupClass) plus
// `IMPLEMENT_OBJECT_SERIALIZE(NamedObject)`. The IMPLEMENT_CLASS forms also define the free
// function `RegisterClass_<Name>()` that records the class's callbacks and answers its class ID.
//
// Transfer redirects: each class writes its fields once, in a `Transfer` template over any transfer
// kind (`transfer.Transfer(m_Name, "m_Name", flags)`; SetVersion and IsReading are optional, see
// TransferSetVersion / TransferIsReading). The four live virtual redirects that reach that template from
// an untyped `Object` are declared and defined by DECLARE_OBJECT_SERIALIZE and IMPLEMENT_OBJECT_SERIALIZE.
// BaseObject.h ends by including TransferRedirects.h,
// which brings in the transfer kinds' definitions, so every source that includes an engine class
// header can expand IMPLEMENT_OBJECT_SERIALIZE.
#pragma once
#include "Runtime/BaseClasses/ClassIDs.h"
#include <cstdint>

class BaseAllocator;
class Object;

// The script runtime's object type; the same declaration as the runtime's own, so the scripting host
// passes its objects without casts while the core never includes or links the runtime.
typedef struct _MonoObject MonoObject;

typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef uint8_t UInt8;

// How an object is being created (passed to every constructor and factory).
enum ObjectCreationMode
{
    // Main thread; the object is entered in the instance-ID table under the object-creation lock.
    kCreateObjectDefault = 0,
    // Loading thread; an object created with a given instance ID is entered later, on integration.
    kCreateObjectFromNonMainThread = 1,
    // The caller holds the object-creation lock already.
    kCreateObjectDefaultNoLock = 2
};

// Why AwakeFromLoad is called.
enum AwakeFromLoadMode
{
    kDefaultAwakeFromLoad = 0,
    kDidLoadFromDisk = 1,
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kDidLoadThreaded = 3,
    kDidLoadFromCachedAssetBundle = 2,
    kActivateAwakeFromLoad = 8
};

// The transfer kinds; defined by the serialization layer.
class ProxyTransfer;
class SafeBinaryRead;
template <bool kSwap> class StreamedBinaryRead;
template <bool kSwap> class StreamedBinaryWrite;
class RemapPPtrTransfer;

// Optional operations of a transfer kind: a kind without them skips them.
template <class TransferFunction> inline void TransferSetVersion(TransferFunction& transfer, int version)
{
    if constexpr (requires { transfer.SetVersion(version); })
        transfer.SetVersion(version);
}
template <class TransferFunction> inline bool TransferIsReading(TransferFunction& transfer)
{
    if constexpr (requires { transfer.IsReading(); })
        return transfer.IsReading();
    else
        return false;
}

// ---------------------------------------------------------------------------------------------------
// Class declaration macros.

#define REGISTER_DERIVED_CLASS(THIS, PARENT)                                                                 \
public:                                                                                                      \
    typedef PARENT Super;                                                                                    \
    static constexpr int kClassIDStatic = ClassID(THIS);                                                     \
    static int GetClassIDStatic()                                                                            \
    {                                                                                                        \
        return ClassID(THIS);                                                                                \
    }                                                                                                        \
    static const char* GetClassStringStatic()                                                                \
    {                                                                                                        \
        return #THIS;                                                                                        \
    }                                                                                                        \
    int GetClassID() const override                                                                          \
    {                                                                                                        \
        return ClassID(THIS);                                                                                \
    }                                                                                                        \
    /* Registers the base chain first, then this class. */                                                   \
    static void RegisterClass();                                                                             \
    /* Allocates from the allocator and constructs; null for an abstract class. */                           \
    static Object* PRODUCE(BaseAllocator* allocator, ObjectCreationMode mode);                               \
                                                                                                             \
private:

#define QUELT_DECLARE_TRANSFER_REDIRECTS                                                                     \
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;                                          \
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;                             \
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;                              \
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
#define IMPLEMENT_OBJECT_SERIALIZE(THIS)                                                                     \
    void THIS::VirtualRedirectTransfer(ProxyTransfer& transfer)                                              \
    {                                                                                                        \
        transfer.Transfer(*this, "Base", 0);                                                                 \
    }                                                                                                        \
    void THIS::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)                                 \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void THIS::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)                                  \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }                                                                                                        \
    void THIS::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)                                          \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
    }

// TYPENAME is the serialized type name (usually the class name).
#define DECLARE_OBJECT_SERIALIZE(TYPENAME)                                                                   \
public:                                                                                                      \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #TYPENAME;                                                                                    \
    }                                                                                                        \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                             \
    QUELT_DECLARE_TRANSFER_REDIRECTS                                                                         \
private:

namespace ObjectDefinesDetail
{
template <class T, bool kAbstract> struct Producer
{
    static Object* Produce(BaseAllocator* allocator, ObjectCreationMode mode);
};
template <class T> struct Producer<T, true>
{
    static Object* Produce(BaseAllocator*, ObjectCreationMode) { return nullptr; }
};
void RecordClassCallbacks(int classID, void (*registerClass)(), void (*initializeClass)(),
                          void (*cleanupClass)());
} // namespace ObjectDefinesDetail

#define QUELT_IMPLEMENT_CLASS_INTERNAL(THIS, ABSTRACT, INIT, CLEANUP)                                        \
    void THIS::RegisterClass()                                                                               \
    {                                                                                                        \
        if (Object::ClassIDToRTTI(Super::GetClassIDStatic()) == nullptr)                                     \
            Super::RegisterClass();                                                                          \
        Object::RegisterClass(ClassID(THIS), Super::GetClassIDStatic(), #THIS, sizeof(THIS), &THIS::PRODUCE, \
                              ABSTRACT);                                                                     \
    }                                                                                                        \
    Object* THIS::PRODUCE(BaseAllocator* allocator, ObjectCreationMode mode)                                 \
    {                                                                                                        \
        return ObjectDefinesDetail::Producer<THIS, ABSTRACT>::Produce(allocator, mode);                      \
    }                                                                                                        \
    int RegisterClass_##THIS()                                                                               \
    {                                                                                                        \
        ObjectDefinesDetail::RecordClassCallbacks(ClassID(THIS), &THIS::RegisterClass, INIT, CLEANUP);       \
        return ClassID(THIS);                                                                                \
    }

#define IMPLEMENT_CLASS(THIS) QUELT_IMPLEMENT_CLASS_INTERNAL(THIS, false, nullptr, nullptr)
#define IMPLEMENT_ABSTRACT_CLASS(THIS) QUELT_IMPLEMENT_CLASS_INTERNAL(THIS, true, nullptr, nullptr)
#define IMPLEMENT_CLASS_HAS_INIT(THIS)                                                                       \
    QUELT_IMPLEMENT_CLASS_INTERNAL(THIS, false, &THIS::InitializeClass, &THIS::CleanupClass)
