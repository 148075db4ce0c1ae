// The input manager and the quality settings through the real streamed binary layout: the exact bytes
// of one axis, and round trips through the objects' transfer redirects.
#include "InputTestSupport.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "tests/Support/FileRoundTrip.h"
#include <cstring>

using InputTest::InputFixture;

namespace
{
std::vector<UInt8> WriteObject(Object& object)
{
    std::vector<UInt8> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Answers whether the read stayed inside the bytes.
bool ReadObject(Object& object, std::vector<UInt8>& bytes)
{
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    stream.GetCachedReader().InitRead(store, 0, bytes.size());
    object.VirtualRedirectTransfer(stream);
    return !stream.GetCachedReader().IsOutOfBounds();
}

// Builds the expected little-endian stream by hand.
struct Bytes
{
    std::vector<UInt8> data;
    template <class T> void Raw(T value)
    {
        UInt8 buffer[sizeof(T)];
        std::memcpy(buffer, &value, sizeof(T));
        data.insert(data.end(), buffer, buffer + sizeof(T));
    }
    void Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    void String(const std::string& text)
    {
        Raw<SInt32>(static_cast<SInt32>(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        Align();
    }
};
} // namespace

TEST_F(InputFixture, AxisBytesFollowTheSerializedLayout)
{
    m_Input->GetAxes().clear();
    InputAxis axis("Go");
    axis.MakeButton(StringToKey("space"), kKeyMouse0);
    axis.axis = 1;
    axis.joyNum = 2;
    axis.invert = true;
    m_Input->GetAxes().push_back(axis);

    Bytes expected;
    expected.Raw<SInt32>(1); // one axis
    expected.String("Go");
    expected.String("");
    expected.String("");
    expected.String("");        // negativeButton: no key
    expected.String("space");   // positiveButton
    expected.String("");        // altNegativeButton
    expected.String("mouse 0"); // altPositiveButton
    expected.Raw<float>(1000.0f);
    expected.Raw<float>(0.001f);
    expected.Raw<float>(1000.0f);
    expected.Raw<UInt8>(0); // snap
    expected.Raw<UInt8>(1); // invert
    expected.Align();
    expected.Raw<SInt32>(0); // type
    expected.Raw<SInt32>(1); // axis
    expected.Raw<SInt32>(2); // joyNum

    EXPECT_EQ(WriteObject(*m_Input), expected.data);
}

TEST_F(InputFixture, ManagerRoundTripsItsAxesAndReadingClearsState)
{
    m_Input->GetAxes()[0].sensitivity = 7.0f;
    m_Input->GetAxes()[3].altPositiveKey = StringToKey("joystick 2 button 5");
    m_Input->GetAxes().pop_back();
    FileRoundTrip files;
    InputManager* loaded = files.Load(*m_Input);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetAxes().size(), 16u);
    EXPECT_EQ(loaded->GetAxes()[0].sensitivity, 7.0f);
    EXPECT_EQ(loaded->GetAxes()[3].altPositiveKey, StringToKey("joystick 2 button 5"));
    EXPECT_EQ(loaded->GetAxes()[12].m_Name, "Vertical");
    EXPECT_TRUE(loaded->GetAxes()[12].invert);

    // Reading the manager again from its file clears the keys held meanwhile.
    loaded->SetKeyState(kKeyMouse0, true);
    ASSERT_TRUE(loaded->GetAnyKey());
    ASSERT_TRUE(GetPersistentManager()->ReloadFromDisk(loaded));
    EXPECT_FALSE(loaded->GetAnyKey());
    EXPECT_EQ(loaded->GetAxes().size(), 16u);

    // A truncated stream stays inside its bytes.
    std::vector<UInt8> bytes = WriteObject(*m_Input);
    InputManager* read = static_cast<InputManager*>(Object::Produce(ClassID(InputManager)));
    ASSERT_NE(read, nullptr);
    bytes.resize(bytes.size() / 2);
    EXPECT_FALSE(ReadObject(*read, bytes));
    DestroySingleObject(read);
}

TEST_F(InputFixture, QualitySettingsRoundTripAndStartAtTheMobileDefault)
{
    QualitySettings* written = static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings)));
    QualitySettings* read = static_cast<QualitySettings*>(Object::Produce(ClassID(QualitySettings)));
    ASSERT_NE(written, nullptr);
    ASSERT_NE(read, nullptr);
    written->GetLevel(2).shadowDistance = 55.0f;
    written->GetLevel(5).syncToVBL = false;
    written->SetCurrentIndex(5, false);
    std::vector<UInt8> bytes = WriteObject(*written);
    // Four ints, then six levels of nine 4-byte values and three flags padded to 4.
    EXPECT_EQ(bytes.size(), 4u * 4 + 6u * (9 * 4 + 4));

    ASSERT_TRUE(ReadObject(*read, bytes));
    EXPECT_EQ(read->GetLevel(2).shadowDistance, 55.0f);
    EXPECT_FALSE(read->GetLevel(5).syncToVBL);
    EXPECT_TRUE(read->GetLevel(5).softVegetation);
    EXPECT_EQ(read->GetCurrentIndex(), 3); // the loaded mobile default, not the written level 5
    DestroySingleObject(written);
    DestroySingleObject(read);
}
