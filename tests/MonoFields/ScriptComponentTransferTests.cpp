// The script component (class 114) framing its script data: serialized files, missing scripts,
// corrupt data and cloning.
#include "tests/MonoFields/MonoFieldsTestSupport.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>
#include <utility>

using namespace MonoFieldsTest;

namespace
{
// Objects written into one serialized file, read back from memory.
class ScriptFile
{
public:
    // The objects are serialized right here, so a later change to one of them does not reach the
    // stored bytes. The checks are EXPECTs because gtest's ASSERT macros return from the function,
    // which a constructor does not allow.
    explicit ScriptFile(const std::vector<std::pair<Object*, SInt32>>& objects)
    {
        SerializedFile writer;
        EXPECT_TRUE(writer.InitializeWrite(0));
        for (const auto& entry : objects)
            EXPECT_TRUE(writer.WriteObject(*entry.first, entry.second));
        EXPECT_TRUE(writer.WriteToMemory(m_Bytes));
    }

    Bytes& GetBytes() { return m_Bytes; }

    // Call this before Read or Info. The file is handed a pointer into m_Bytes, so the vector may
    // be overwritten in place afterwards but must not be resized, or the pointer would dangle.
    bool Open()
    {
        m_Blocks[0] = m_Bytes.data();
        return m_File.InitializeMemoryBlocks("scripts.assets", m_Blocks, m_Bytes.size(), 0, 0);
    }
    SerializedFile& File() { return m_File; }

    // The object read from the file, or null when it was refused.
    MonoBehaviour* Read(SInt32 fileID)
    {
        // Starts as null so that a refused object comes back as null. The cast below is unchecked,
        // so fileID must name an object that was written as a MonoBehaviour.
        Object* object = nullptr;
        m_File.ReadObject(fileID, 0, kCreateObjectDefault, false, nullptr, nullptr, object);
        return static_cast<MonoBehaviour*>(object);
    }

    const SerializedFile::ObjectInfo& Info(SInt32 fileID)
    {
        for (const auto& entry : m_File.GetObjectTable())
            if (entry.first == fileID)
                return entry.second;
        // ADD_FAILURE marks the test as failed but does not leave the function. The static entry
        // gives the returned reference something that outlives the call.
        ADD_FAILURE() << "no object " << fileID;
        static SerializedFile::ObjectInfo none;
        return none;
    }

private:
    // The block table points into these bytes and the file uses both. Members are destroyed in
    // reverse order, so the file goes first and this order should stay.
    Bytes m_Bytes;
    UInt8* m_Blocks[1] = {nullptr};
    SerializedFile m_File;
};

std::string Differences(MonoObject* a, MonoObject* b)
{
    // Compare is static, so the object is null and the class has to be given. It returns a text,
    // and the tests take an empty one as "no differences".
    MonoObject* text = Call(nullptr, "Compare", {a, b}, ScriptClass("AllKinds"));
    return MonoStringToCpp(reinterpret_cast<MonoString*>(text));
}

MonoBehaviour* FilledAllKinds(Object* target)
{
    MonoBehaviour* behaviour = MakeBehaviour("AllKinds");
    // Fill is static as well: the instance to fill is its first argument, and the second is the
    // wrapper of the object that the reference fields are to point at.
    Call(nullptr, "Fill", {behaviour->GetInstance(), ObjectToMonoObject(target)}, ScriptClass("AllKinds"));
    return behaviour;
}
} // namespace

TEST(ScriptComponentTransfer, ScriptFieldsLoadFromASerializedFile)
{
    // Has to live through both the write and the read. The loaded component then names its script
    // and target by the same instance IDs as the source, which the GetScript and Compare checks
    // rely on.
    IdentityFileReferences references;
    Object* target = MakeEngineObject();
    MonoBehaviour* source = FilledAllKinds(target);
    source->SetName("Saved");
    ScriptFile file({{source, 1}});
    ASSERT_TRUE(file.Open());

    LogCapture log(&ScriptingLogPreprocessor);
    MonoBehaviour* loaded = file.Read(1);
    ASSERT_NE(loaded, nullptr);
    // The size message appears when a read does not end exactly at the object's stored size, so
    // its absence shows that the script data was consumed to the last byte.
    EXPECT_FALSE(log.Contains("byteSize"));
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_NE(loaded->GetInstance(), source->GetInstance());
    EXPECT_EQ(loaded->GetScript(), source->GetScript());
    EXPECT_EQ(Differences(source->GetInstance(), loaded->GetInstance()), "");
    // The loaded instance holds its constructor's 7, as this field does not travel through the
    // file.
    EXPECT_EQ(GetInt(loaded->GetInstance(), "notSaved"), 7);

    Bytes sourceBytes;
    Bytes loadedBytes;
    WriteObjectToVector(*source, sourceBytes);
    WriteObjectToVector(*loaded, loadedBytes);
    // Compare looks at the managed instances only. Equal bytes also cover the engine fields, such
    // as the name "Saved".
    EXPECT_EQ(loadedBytes, sourceBytes);
}

TEST(ScriptComponentTransfer, MissingScriptClassLogsTheByteCountErrorAndTheNextObjectLoads)
{
    IdentityFileReferences references;
    Object* target = MakeEngineObject();
    // A script asset made for this test alone. Script() hands out one asset per class for the
    // whole process, and taking the class away from that one below would break other tests that
    // use Selection.
    MonoScript* script = CreateMonoScriptFromMonoClass(ScriptClass("Selection"));
    MonoBehaviour* orphan = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    orphan->Reset();
    orphan->SetScript(PPtr<MonoScript>(script));
    orphan->SetEnabled(false);
    MonoBehaviour* next = FilledAllKinds(target);
    ScriptFile file({{orphan, 1}, {next, 2}});
    ASSERT_TRUE(file.Open());

    // Must come after the file was written and before it is read: the stored object then contains
    // script data, but the loaded component has no instance to read it into and stops short of
    // byteSize.
    script->Rebuild(nullptr); // the script's class is gone
    LogCapture log(&ScriptingLogPreprocessor);
    MonoBehaviour* loaded = file.Read(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(log.Contains("position - byteStart != info.byteSize"));
    EXPECT_EQ(loaded->GetInstance(), nullptr);
    EXPECT_FALSE(loaded->GetEnabled()); // the engine fields were read
    EXPECT_EQ(loaded->GetScript(), PPtr<MonoScript>(script));

    // Without an instance the component describes and writes its engine fields only.
    TypeTree tree;
    GenerateTypeTree(*loaded, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name"}));
    EXPECT_EQ(tree.m_Type, "MonoBehaviour");

    // The short read of object 1 does not shift object 2, whose position comes from its own entry
    // in the object table.
    MonoBehaviour* second = file.Read(2);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetInstance(), nullptr);
    EXPECT_EQ(Differences(next->GetInstance(), second->GetInstance()), "");
}

TEST(ScriptComponentTransfer, ACorruptCountFailsOnlyThatObject)
{
    IdentityFileReferences references;
    Object* target = MakeEngineObject();
    MonoBehaviour* broken = MakeBehaviour("Lists");
    SetObject(broken->GetInstance(), "innerArray",
              reinterpret_cast<MonoObject*>(mono_array_new(mono_domain_get(), ScriptClass("Inner"), 2)));
    MonoBehaviour* next = FilledAllKinds(target);
    // The size locates the script data inside the stored object below. This write also puts
    // objects into the two null elements, so the size already includes their data.
    const size_t scriptBytes = WriteScriptData(broken->GetInstance()).size();

    // One negative count, one far beyond the stored data, and the largest SInt32, which overflows
    // 32 bits as soon as it is multiplied by an element size.
    for (SInt32 count : {-5, 100000, 0x7fffffff})
    {
        // Built anew in each round, so every round starts from intact bytes.
        ScriptFile file({{broken, 1}, {next, 2}});
        {
            ASSERT_TRUE(file.Open());
            // Script data ends the object, so its start is the object's end minus scriptBytes; 12
            // more bytes skip three counts. With byteStart 100, byteSize 90 and 60 script bytes,
            // the count is at 100 + 90 - 60 + 12 = 142.
            const SerializedFile::ObjectInfo info = file.Info(1);
            // innerArray's count is the fourth word of the script data.
            const size_t at =
                static_cast<size_t>(info.byteStart) + static_cast<size_t>(info.byteSize) - scriptBytes + 12;
            // Proves that the offset really hits the count of 2 before it is overwritten. A change
            // in the fixture's field order fails here instead of corrupting some other value.
            ASSERT_EQ(Bytes(file.GetBytes().begin() + at, file.GetBytes().begin() + at + 4), Int32s({2}));
            const Bytes stored = Int32s({count});
            std::copy(stored.begin(), stored.end(), file.GetBytes().begin() + static_cast<long>(at));
        }
        LogCapture log(&ScriptingLogPreprocessor);
        EXPECT_EQ(file.Read(1), nullptr) << count;
        EXPECT_TRUE(log.Contains("corrupted")) << count;
        MonoBehaviour* second = file.Read(2);
        ASSERT_NE(second, nullptr) << count;
        EXPECT_EQ(Differences(next->GetInstance(), second->GetInstance()), "") << count;
    }
}

TEST(ScriptComponentTransfer, ACloneReferencesTheClonedHierarchyAfterTheRemap)
{
    Object* outside = MakeEngineObject();
    MonoBehaviour* source = MakeBehaviour("Lists");
    MonoObject* instance = source->GetInstance();
    SetObject(instance, "other", instance); // inside the cloned hierarchy: itself
    SetObject(instance, "reference", ObjectToMonoObject(outside));
    WriteScriptData(instance); // gives `single` its object
    // `a` is serialized and `marker` is not, so 8 must reach the clone while 1 must not.
    SetInt(GetObject(instance, "single"), "a", 8);
    SetInt(GetObject(instance, "single"), "marker", 1);

    Bytes bytes;
    WriteObjectToVector(*source, bytes);
    MonoBehaviour* clone = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    clone->Reset();
    ReadObjectFromVector(*clone, bytes);
    // Only the source's ID is mapped. The ID of `outside` is not in the table, so that reference
    // keeps its target.
    InstanceIDRemapTable table = {{source->GetInstanceID(), clone->GetInstanceID()}};
    // Has to follow the read: until then the clone's `other` does not exist, and after the read it
    // still names the source by its ID.
    RemapPPtrs(*clone, table, 0);

    MonoObject* copy = clone->GetInstance();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, instance);
    EXPECT_EQ(GetObject(copy, "other"), copy);
    EXPECT_EQ(GetWrapperInstanceID(GetObject(copy, "reference")), outside->GetInstanceID());
    EXPECT_EQ(GetInt(GetObject(copy, "single"), "a"), 8);
    EXPECT_EQ(GetInt(GetObject(copy, "single"), "marker"), 42); // not serialized: the constructor's value
    // The remap touched the clone only; the source still refers to itself.
    EXPECT_EQ(GetObject(instance, "other"), instance);
}

// The script's five fields are direct children of the root, placed after the four engine fields,
// with no node of their own around them.
TEST(ScriptComponentTransfer, TheTypeTreeOfAScriptComponentEndsWithItsFields)
{
    MonoBehaviour* behaviour = MakeBehaviour("Padding");
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name", "first",
                                               "second", "third", "fourth", "fifth"}));
}
