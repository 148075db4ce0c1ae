/*
 * Checks how messages are numbered and how the Transfer templates of game objects, components and
 * named assets visit their fields. The numbering tests read the state that the shared environment
 * set up before the first test and compare the global identifiers with the handler's look-ups by
 * ID. The transfer tests pass an object through a TestTransfer that writes, to see the visited
 * fields, and for game objects and components through a second one that reads, to see that the
 * given values arrive. The objects made here are destroyed at the end of their test.
 */
#include "Runtime/BaseClasses/Filter.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "tests/BaseClasses/TestClasses.h"
#include "tests/BaseClasses/TestTransfer.h"
#include <gtest/gtest.h>

// An ID is the position of a name in the list sorted by byte value, counted from 0. Adding or
// renaming a message can therefore shift the IDs that sort after it, and the table below has to be
// renumbered to match.
TEST(MessageNumbering, MessagesAreNumberedInByteWiseNameOrder)
{
    struct Case
    {
        const MessageIdentifier& identifier;
        int expectedID;
    } cases[] = {
        {kEnterTrigger, 33},
        {kExitTrigger, 34},
        {kStayTrigger, 35},
        {kEnterContact, 6},
        {kExitContact, 7},
        {kStayContact, 8},
        {kJointBreak, 20},
        {kTransformChanged, 32},
        {kParticleCollisionEvent, 24},
        {kDidModifyValidity, 15},
        {kDidDeleteMesh, 14},
        {kDidModifyBounds, 13},
        {kDidModifyMesh, 12},
        {kLayerChanged, 21},
        {kDidAddComponent, 11},
        {kBecameVisible, 5},
        {kBecameInvisible, 4},
        {kOnWillRenderObject, 36},
        {kPreCull, 28},
        {kPostRender, 27},
        {kPreRender, 29},
        {kControllerColliderHit, 10},
        {kForceRecreateCollider, 0},
        {kShiftLightmapIndex, 38},
        {kServerInitialized, 30},
        {kPlayerConnected, 25},
        {kConnectedToServer, 9},
        {kPlayerDisconnected, 26},
        {kDisconnectedFromServer, 17},
        {kConnectionAttemptFailed, 18},
        {kMasterServerConnectionAttemptFailed, 19},
        {kDisconnectedFromMasterServer, 16},
        {kMasterServerEvent, 23},
        {kLevelWasLoaded, 22},
        {kPlayerPause, 2},
        {kPlayerFocus, 1},
        {kPlayerQuit, 3},
        {kTerrainChanged, 31},
        {kSetLightmapIndex, 37},
    };
    const MessageHandler& handler = Quelt::GameObject::GetMessageHandler();
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.identifier.messageID, c.expectedID) << c.identifier.messageName;
        // The look-up now runs the other way, from number to name and parameter type, so a handler
        // table out of step with the identifiers fails here.
        EXPECT_STREQ(handler.MessageIDToName(c.expectedID), c.identifier.messageName);
        EXPECT_EQ(handler.MessageIDToParameter(c.expectedID), c.identifier.parameterClassId);
    }
    // The rows above cover 0 to 38 without a gap, which makes 39 the first ID past the end. IDs
    // out of range yield a null identifier or an empty name.
    EXPECT_EQ(handler.GetMessageCount(), 39);
    EXPECT_EQ(handler.MessageIDToMessageIdentifier(39), nullptr);
    EXPECT_STREQ(handler.MessageIDToName(-1), "");
    EXPECT_STREQ(handler.MessageIDToMessageIdentifier(30)->scriptParameterName, "NetworkPlayer");
}

TEST(MessageNumbering, ConflictingDefinitionsKeepTheFirstAndAreLogged)
{
    // Being local statics, the two definitions are constructed when this test first runs, after
    // the environment has numbered the messages. At namespace scope they would take part in that
    // numbering and upset the count of 39 expected above.
    static MessageIdentifier first("OnTestConflict", MessageIdentifier::kSendToScripts, kMessagePlainValue,
                                   "A");
    static MessageIdentifier second("OnTestConflict", MessageIdentifier::kNoOptions, kMessageBoolean, "B");
    // The log runs on from start-up through the whole program, so the test compares counts from
    // before and after the sort.
    const int definitionsBefore =
        CountLogged("There are conflicting definitions of the message: OnTestConflict. "
                    "The parameter of one message has to be the same across all "
                    "definitions of that message.");
    const int optionsBefore = CountLogged("There are conflicting options of the message: OnTestConflict");

    const MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);
    EXPECT_EQ(sorted.at("OnTestConflict").parameterClassId, kMessagePlainValue);
    EXPECT_EQ(sorted.count("OnDestroyedComponent"), 0u);
    // The second definition differs from the first in parameter type, parameter name and options.
    // One sort is expected to add two lines about the definition and one about the options.
    EXPECT_EQ(CountLogged("There are conflicting definitions of the message: OnTestConflict"),
              definitionsBefore + 2);
    EXPECT_EQ(CountLogged("There are conflicting options of the message: OnTestConflict"), optionsBefore + 1);
}

// ---- transfer templates against the tests' own transfer kind ----------------------------------------------

TEST(TransferTemplates, GameObjectAndComponentVisitTheirFieldsInSerializedOrder)
{
    Quelt::GameObject* go = NewTestObject<Quelt::GameObject>();
    TestTransfer writer(false);
    go->Transfer(writer);
    EXPECT_EQ(writer.version, 3);
    EXPECT_EQ(writer.fields, (std::vector<TestTransfer::Field>{
                                 {"m_Component", 0x10061, "vector<pair<SInt32,PPtr<Component>>>"},
                                 {"m_Layer", 0, "UInt32"},
                                 {"m_Name", 0, "string"},
                                 {"m_Tag", 0, "UInt16"},
                                 {"m_IsActive", 1, "UInt8"},
                             }));
    EXPECT_STREQ(Quelt::GameObject::GetTypeString(), "GameObject");

    // This reader is given no component pairs, so the visit to m_Component leaves the list empty
    // while the named values below are filled in.
    TestTransfer reader(true);
    reader.strings["m_Name"] = "Loaded";
    reader.integers = {{"m_Layer", 9}, {"m_Tag", 5}, {"m_IsActive", 1}};
    go->Transfer(reader);
    EXPECT_STREQ(go->GetName(), "Loaded");
    EXPECT_EQ(go->GetLayer(), 9);
    EXPECT_EQ(go->GetTag(), 5u);
    EXPECT_TRUE(go->IsActive());
    go->AwakeFromLoad(kDidLoadFromDisk); // a game object loaded active joins the active lists
    EXPECT_TRUE(go->GetActiveGONode().IsInList());

    Quelt::Component* component = NewTestObject<Pipeline>();
    TestTransfer componentFields(false);
    component->Transfer(componentFields);
    EXPECT_EQ(componentFields.fields,
              (std::vector<TestTransfer::Field>{{"m_GameObject", 0x10061, "PPtr<GameObject>"}}));
    TestTransfer componentReader(true);
    // A pointer is read as an instance ID, so the game object must still exist for
    // GetGameObjectPtr to find it.
    componentReader.integers["m_GameObject"] = go->GetInstanceID();
    component->Transfer(componentReader);
    EXPECT_EQ(component->GetGameObjectPtr(), go);
    EXPECT_STREQ(Pipeline::GetTypeString(), "Pipeline");

    // Reading m_GameObject set the component's own pointer, but nothing added the component to the
    // game object's list. Each of the two is therefore destroyed by itself.
    DestroySingleObject(component);
    go->Deactivate();
    DestroySingleObject(go);
}

TEST(TransferTemplates, NamedAssetsVisitNameThenScriptThenPath)
{
    TextAsset* asset = NewTestObject<TextAsset>();
    asset->SetName("Notes");
    asset->SetPathName("Assets/Notes.txt");
    TestTransfer writer(false);
    asset->Transfer(writer);
    EXPECT_EQ(writer.fields,
              (std::vector<TestTransfer::Field>{
                  {"m_Name", 1, "string"}, {"m_Script", 1, "string"}, {"m_PathName", 1, "string"}}));
    EXPECT_EQ(writer.strings["m_PathName"], "Assets/Notes.txt");
    EXPECT_STREQ(TextAsset::GetTypeString(), "TextAsset");
    EXPECT_STREQ(NamedObject::GetTypeString(), "NamedObject");
    // The type string need not match the C++ class name: LevelGameManager reports "GameManager",
    // while GlobalGameManager reports its own name.
    EXPECT_STREQ(LevelGameManager::GetTypeString(), "GameManager");
    EXPECT_STREQ(GlobalGameManager::GetTypeString(), "GlobalGameManager");
    DestroySingleObject(asset);
}
