// Shared pieces of the transfer, type-tree and serialized-file tests: test classes with every kind of
// field, byte helpers that run a transfer over a plain value, a log capture and fake persistent-manager
// conversions for file-local references.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "tests/Support/LogCapture.h"

#include <map>
#include <set>
#include <string>
#include <vector>

enum SerializeTestClassIDs
{
    CLASS_TestEveryField = 185,
    CLASS_TestSmallFields = 186,
    CLASS_TestReferrer = 187,
    CLASS_TestShortReader = 188
};

// A struct-typed field (visited as one node with its own members).
struct TestInnerStruct
{
    SInt32 m_Value = 0;
    PPtr<Object> m_Target;
    static const char* GetTypeString() { return "TestInnerStruct"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Value, "m_Value", 0x40);
        transfer.Transfer(m_Target, "m_Target");
    }
    bool operator==(const TestInnerStruct& other) const
    {
        return m_Value == other.m_Value && m_Target == other.m_Target;
    }
};

// Every field kind of the streamed layout, after NamedObject's "m_Name".
class TestEveryField : public NamedObject
{
    REGISTER_DERIVED_CLASS(TestEveryField, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TestEveryField)
public:
    TestEveryField(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    void FillWithSampleValues(int referenceID);

    bool m_Flag = false;
    SInt32 m_Int = 0;
    UInt32 m_UInt = 0;
    SInt16 m_SShort = 0;
    UInt16 m_UShort = 0;
    UInt8 m_Byte = 0;
    char m_Char = 0;
    float m_Float = 0;
    std::string m_Text;
    std::vector<UInt8> m_Bytes;
    std::vector<SInt32> m_Ints;
    std::vector<std::string> m_Strings;
    std::vector<TestInnerStruct> m_Structs;
    std::map<SInt32, std::string> m_Map;
    std::set<SInt32> m_Set;
    std::pair<SInt32, float> m_Pair;
    Vector2f m_Vector2;
    Vector3f m_Vector3;
    Vector4f m_Vector4;
    Quaternionf m_Rotation;
    Matrix4x4f m_Matrix;
    AABB m_Bounds;
    Rectf m_Rect;
    ColorRGBAf m_Color;
    ColorRGBA32 m_Color32;
    PPtr<Object> m_Reference;
    ImmediatePtr<Object> m_Immediate;
    std::vector<PPtr<Object>> m_References;
    std::vector<UInt8> m_Blob;
};

template <class TransferFunction> void TestEveryField::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flag, "m_Flag");
    transfer.Align();
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_UInt, "m_UInt");
    transfer.Transfer(m_SShort, "m_SShort");
    transfer.Transfer(m_UShort, "m_UShort");
    transfer.Transfer(m_Byte, "m_Byte");
    transfer.Transfer(m_Char, "m_Char");
    transfer.Align();
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Bytes, "m_Bytes");
    transfer.Transfer(m_Ints, "m_Ints");
    transfer.Transfer(m_Strings, "m_Strings");
    transfer.Transfer(m_Structs, "m_Structs");
    transfer.Transfer(m_Map, "m_Map");
    transfer.Transfer(m_Set, "m_Set");
    transfer.Transfer(m_Pair, "m_Pair");
    transfer.Transfer(m_Vector2, "m_Vector2");
    transfer.Transfer(m_Vector3, "m_Vector3");
    transfer.Transfer(m_Vector4, "m_Vector4");
    transfer.Transfer(m_Rotation, "m_Rotation");
    transfer.Transfer(m_Matrix, "m_Matrix");
    transfer.Transfer(m_Bounds, "m_Bounds");
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Color32, "m_Color32");
    transfer.Transfer(m_Reference, "m_Reference");
    transfer.Transfer(m_Immediate, "m_Immediate");
    transfer.Transfer(m_References, "m_References", 0x40);

    unsigned blobSize = static_cast<unsigned>(m_Blob.size());
    transfer.TransferTypeless(&blobSize, "m_Blob");
    if (TransferIsReading(transfer))
        m_Blob.resize(blobSize);
    transfer.TransferTypelessData(blobSize, m_Blob.empty() ? nullptr : m_Blob.data());
}

// The type-tree example: an SInt32, a bool, then Align; and a string after them in a second form.
class TestSmallFields : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestSmallFields, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(TestSmallFields)
public:
    TestSmallFields(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    SInt32 m_A = 0;
    bool m_B = false;
    Vector3f m_LocalPosition;
    SInt32 m_Hidden = 0;
};

template <class TransferFunction> void TestSmallFields::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_A, "m_A");
    transfer.Transfer(m_B, "m_B");
    transfer.Align();
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_Hidden, "m_Hidden", 0x1000);
}

// References to other objects (for file-local conversion through a serialized file).
class TestReferrer : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestReferrer, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(TestReferrer)
public:
    TestReferrer(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    PPtr<Object> m_Target;
    std::vector<SInt32> m_Payload;
};

template <class TransferFunction> void TestReferrer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Payload, "m_Payload");
}

// Writes an SInt32 and a second one, but reads only the first (4 bytes fewer than it wrote).
class TestShortReader : public EditorExtension
{
    REGISTER_DERIVED_CLASS(TestShortReader, EditorExtension)
    DECLARE_OBJECT_SERIALIZE(TestShortReader)
public:
    TestShortReader(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}
    SInt32 m_First = 0;
    SInt32 m_Second = 0;
    // The options word the last read saw.
    UInt32 m_SeenOptions = 0;
};

template <class TransferFunction> void TestShortReader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_First, "m_First");
    if (TransferIsReading(transfer))
        m_SeenOptions = transfer.GetFlags();
    else
        transfer.Transfer(m_Second, "m_Second");
}

// ---- byte helpers over plain values ------------------------------------------------------------------

// The bytes of `value` written as one field.
template <class T> std::vector<UInt8> WriteValue(T& value, UInt32 options = 0)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(options, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    stream.Transfer(value, "Base");
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

struct ReadResult
{
    size_t position = 0; // the reader's final position
    bool outOfBounds = false;
};

// Reads `value` as one field from `bytes`.
template <class T> ReadResult ReadValue(std::vector<UInt8>& bytes, T& value, UInt32 options = 0)
{
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(options);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    stream.Transfer(value, "Base");
    ReadResult result;
    result.outOfBounds = reader.IsOutOfBounds();
    result.position = reader.End();
    return result;
}

// Writes an object through its redirect into bytes / reads it back from bytes.
std::vector<UInt8> WriteObjectBytes(Object& object, UInt32 options = 0);
ReadResult ReadObjectBytes(Object& object, std::vector<UInt8>& bytes, UInt32 options = 0);

// Produces a test object with a run-time instance ID; DestroyObjectForTest frees it.
template <class T> T* NewObject()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
}
void DestroyObjectForTest(Object* object);

// ---- logging -------------------------------------------------------------------------------------------

// Collects every message logged while it exists (console output is silenced meanwhile).
using ScopedLogCapture = LogCapture;

// ---- file-local references -----------------------------------------------------------------------------

// Installs persistent-manager conversions for the duration of a test: an instance ID listed in the map
// converts to (file index, local ID) and back; anything else converts to (0, 0) and back to 0.
class ScopedReferenceConversion
{
public:
    explicit ScopedReferenceConversion(const std::map<SInt32, LocalSerializedObjectIdentifier>& table);
    ~ScopedReferenceConversion();
    ScopedReferenceConversion(const ScopedReferenceConversion&) = delete;
    ScopedReferenceConversion& operator=(const ScopedReferenceConversion&) = delete;

private:
    PersistentManagerHooks m_Previous;
};
