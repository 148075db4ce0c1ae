// Starts the engine core once for the test program (as the player's start-up does) with the test
// classes registered, and implements the shared test helpers.
#include "tests/SerializeObjects/SerializeTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineStartup.h"

#include <cstdio>
#include <gtest/gtest.h>

// A new test class needs a line in both groups here and its RegisterClass_ call in
// SerializeEnvironment::SetUp.
IMPLEMENT_CLASS(TestEveryField)
IMPLEMENT_CLASS(TestSmallFields)
IMPLEMENT_CLASS(TestReferrer)
IMPLEMENT_CLASS(TestShortReader)
IMPLEMENT_OBJECT_SERIALIZE(TestEveryField)
IMPLEMENT_OBJECT_SERIALIZE(TestSmallFields)
IMPLEMENT_OBJECT_SERIALIZE(TestReferrer)
IMPLEMENT_OBJECT_SERIALIZE(TestShortReader)

void TestEveryField::FillWithSampleValues(int referenceID)
{
    m_Name = "every field";
    m_Flag = true;
    m_Int = -123456;
    m_UInt = 0xDEADBEEFu;
    m_SShort = -2;
    // Above the signed 16-bit range: handled as signed it would come back as -536.
    m_UShort = 65000;
    m_Byte = 200;
    m_Char = 'q';
    m_Float = 1.5f;
    m_Text = "hello";
    m_Bytes = {1, 2, 3};
    m_Ints = {7, -8, 9};
    m_Strings = {"", "a", "bcde"};
    // referenceID goes into the first struct, m_Reference, m_Immediate and the first of
    // m_References. The second struct and the second of m_References keep a null reference, so
    // both kinds are covered.
    m_Structs = {TestInnerStruct{5, PPtr<Object>::FromInstanceID(referenceID)}, TestInnerStruct{6, {}}};
    m_Map = {{3, "three"}, {-1, "minus one"}};
    // The repeated 4 collapses, which leaves three elements in the order 1, 4, 9.
    m_Set = {9, 4, 4, 1};
    m_Pair = {11, 2.25f};
    m_Vector2 = Vector2f(1, 2);
    m_Vector3 = Vector3f(3, 4, 5);
    m_Vector4 = Vector4f(6, 7, 8, 9);
    m_Rotation = Quaternionf(0.1f, 0.2f, 0.3f, 0.9f);
    for (int i = 0; i < 16; ++i)
        m_Matrix.GetPtr()[i] = static_cast<float>(i) * 0.5f;
    m_Bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    m_Rect = Rectf(1, 2, 30, 40);
    m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    m_Color32 = ColorRGBA32(10, 20, 30, 40);
    m_Reference = PPtr<Object>::FromInstanceID(referenceID);
    m_Immediate.SetInstanceID(referenceID);
    m_References = {PPtr<Object>::FromInstanceID(referenceID), PPtr<Object>()};
    // Five bytes, so the blob does not end on a four-byte boundary by itself.
    m_Blob = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
}

std::vector<UInt8> WriteObjectBytes(Object& object, UInt32 options)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(options, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    // The stream writes through store into the local vector, so writing has to be completed before
    // the vector is returned.
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

ReadResult ReadObjectBytes(Object& object, std::vector<UInt8>& bytes, UInt32 options)
{
    // The store starts with the full size here, whereas the writing side starts at 0. Callers can
    // compare the returned position with bytes.size() to see whether everything was consumed.
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(options);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    object.VirtualRedirectTransfer(stream);
    ReadResult result;
    result.outOfBounds = reader.IsOutOfBounds();
    result.position = reader.End();
    return result;
}

void DestroyObjectForTest(Object* object)
{
    if (object != nullptr)
        UnloadObject(object);
}

// ---- reference conversion --------------------------------------------------------------------------------

namespace
{
// The hooks are plain functions without a context argument, so their table lives at namespace
// scope. Only one ScopedReferenceConversion may be alive at a time: a nested one would replace
// this table and empty it on exit.
std::map<SInt32, LocalSerializedObjectIdentifier> gConversionTable;

void ToLocal(SInt32 instanceID, LocalSerializedObjectIdentifier& identifier)
{
    auto found = gConversionTable.find(instanceID);
    identifier = found != gConversionTable.end() ? found->second : LocalSerializedObjectIdentifier();
}

void ToInstanceID(const LocalSerializedObjectIdentifier& identifier, SInt32& instanceID)
{
    // Stays 0 when no entry matches. The scan does not stop at a match, so if two instance IDs
    // shared one pair, the higher ID would win, as the map runs in ascending order.
    instanceID = 0;
    for (const auto& entry : gConversionTable)
    {
        if (entry.second.localSerializedFileIndex == identifier.localSerializedFileIndex &&
            entry.second.localIdentifierInFile == identifier.localIdentifierInFile)
            instanceID = entry.first;
    }
}
} // namespace

ScopedReferenceConversion::ScopedReferenceConversion(
    const std::map<SInt32, LocalSerializedObjectIdentifier>& table)
    : m_Previous(GetPersistentManagerHooks())
{
    gConversionTable = table;
    // Starting from a copy of the previous hooks keeps the others working; just the two
    // conversions are replaced.
    PersistentManagerHooks hooks = m_Previous;
    hooks.instanceIDToLocalSerializedObjectIdentifier = &ToLocal;
    hooks.localSerializedObjectIdentifierToInstanceID = &ToInstanceID;
    SetPersistentManagerHooks(hooks);
}

ScopedReferenceConversion::~ScopedReferenceConversion()
{
    // The old hooks return before the table is emptied, so the conversions are no longer installed
    // when their entries vanish.
    SetPersistentManagerHooks(m_Previous);
    gConversionTable.clear();
}

// ---- the environment -------------------------------------------------------------------------------------

namespace
{
class SerializeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterClass_TestEveryField();
                RegisterClass_TestSmallFields();
                RegisterClass_TestReferrer();
                RegisterClass_TestShortReader();
            });
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// The initialiser runs before main, early enough for the environment's SetUp to precede the first
// test. GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gSerializeEnvironment =
    ::testing::AddGlobalTestEnvironment(new SerializeEnvironment);
} // namespace
