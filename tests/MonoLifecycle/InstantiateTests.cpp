// Instantiating from scripts (both forms, their argument checks, copies of script fields and
// references), keeping objects across level loads, and the finds of the managed engine object.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>

using namespace LifecycleTest;

namespace
{
MonoObject* Wrapper(Object& object)
{
    return ObjectToMonoObject(&object);
}

// The cast checks the type, so a wrapper of some other kind of object gives null; callers assert
// on the result before they use it.
Quelt::GameObject* GameObjectOf(MonoObject* wrapper)
{
    return dynamic_pptr_cast<Quelt::GameObject*>(MonoObjectToObject(wrapper));
}

// Dereferences without a check, so the game object must have a Transform. NewGameObject creates
// its objects with one.
Transform& TransformOf(Quelt::GameObject& gameObject)
{
    return *gameObject.QueryComponent<Transform>();
}

// Asks the managed instance, so the text shows the field values that scripts see. Its counterpart
// is Expected, which builds the same text from native objects.
std::string Describe(MonoBehaviour& spawnable)
{
    return CallStaticString("Spawner", "Describe", {spawnable.GetInstance()});
}

// The second number is derived from the first: a count of 5 with the label "five" starts the text
// with "5 five 50". References are compared by instance ID, so a field still pointing at the
// original's child gives a different text from one pointing at the copied child.
std::string Expected(int count, const char* label, Object& inside, Object& self, Object& outside)
{
    return std::to_string(count) + " " + label + " " + std::to_string(count * 10) +
           " inside=" + std::to_string(inside.GetInstanceID()) +
           " self=" + std::to_string(self.GetInstanceID()) +
           " outside=" + std::to_string(outside.GetInstanceID());
}

// Compares each axis with a tolerance, because positions that went through a rotation carry
// rounding errors.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// "Original" with a Spawnable and a child "Inside"; "Outside" beside it. The script's references point
// at the child, at itself and at the outside object.
class InstantiateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Original = &NewGameObject("Original");
        m_Inside = &NewGameObject("Inside");
        m_Outside = &NewGameObject("Outside");
        TransformOf(*m_Inside).SetParent(&TransformOf(*m_Original));
        // IDs are kept beside the pointers because an ID can still be looked up after its object
        // is gone, while a pointer would dangle.
        m_OriginalID = m_Original->GetInstanceID();
        m_OutsideID = m_Outside->GetInstanceID();
        m_Spawnable = AddScript(*m_Original, "Spawnable");
        ASSERT_NE(m_Spawnable, nullptr);
        // The runtime's invoke takes value types by address and references as object pointers,
        // hence &count among plain wrappers.
        int count = 5;
        CallStatic("Spawner", "Fill",
                   {m_Spawnable->GetInstance(), Wrapper(*m_Inside), Wrapper(*m_Outside), &count,
                    MonoStringNew("five")});
        // The original's Start runs here, out of the way of the copy's messages.
        Frame();
        // Drops what the original's script traced so far, so that the tests can compare the whole
        // trace with the copy's messages alone.
        TakeTrace();
    }

    void TearDown() override
    {
        // A lookup that finds no object is skipped, which covers objects a test has already
        // destroyed and an m_CopyID that was never set. m_Inside has no entry of its own because
        // it is a child of m_Original.
        for (SInt32 id : {m_OriginalID, m_OutsideID, m_CopyID})
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object);
    }

    Quelt::GameObject* m_Original = nullptr;
    Quelt::GameObject* m_Inside = nullptr;
    Quelt::GameObject* m_Outside = nullptr;
    MonoBehaviour* m_Spawnable = nullptr;
    SInt32 m_OriginalID = 0;
    SInt32 m_OutsideID = 0;
    // Stays 0 until a test has its copy. Tests set it as soon as they know the copy, so that
    // TearDown still removes it when a later assertion ends the test early.
    SInt32 m_CopyID = 0;
};
} // namespace

TEST_F(InstantiateTest, ACopyHasItsOwnHierarchyAndScriptWithFieldsCopiedAndInnerReferencesRemapped)
{
    Quelt::GameObject* copy = GameObjectOf(CallStatic("Spawner", "Clone", {Wrapper(*m_Original)}));
    ASSERT_NE(copy, nullptr);
    m_CopyID = copy->GetInstanceID();
    // Cloned scripts wake at once, before Instantiate returns; Start waits for the next frame.
    EXPECT_EQ(TakeTrace(), "Awake Original(Clone) 5,OnEnable Original(Clone),returned");

    EXPECT_NE(copy, m_Original);
    EXPECT_EQ(std::string(copy->GetName()), "Original(Clone)");
    Transform& copyTransform = TransformOf(*copy);
    // The original is a root object, and its copy must be one too instead of ending up below the
    // original.
    EXPECT_EQ(copyTransform.GetParent(), nullptr);
    ASSERT_EQ(copyTransform.GetChildrenCount(), 1);
    Quelt::GameObject& copiedInside = *copyTransform.GetChild(0).GetGameObjectPtr();
    EXPECT_NE(&copiedInside, m_Inside);
    EXPECT_EQ(std::string(copiedInside.GetName()), "Inside") << "only the copy's root is renamed";

    MonoBehaviour* copiedScript = copy->QueryComponent<MonoBehaviour>();
    ASSERT_NE(copiedScript, nullptr);
    EXPECT_NE(copiedScript, m_Spawnable);
    ASSERT_NE(copiedScript->GetInstance(), nullptr);
    EXPECT_NE(copiedScript->GetInstance(), m_Spawnable->GetInstance());
    // "inside" and "self" must now name the copied child and the copied script, since both lie
    // within the cloned hierarchy. "outside" lies beyond it and must still name the same object as
    // in the original.
    EXPECT_EQ(Describe(*copiedScript), Expected(5, "five", copiedInside, *copiedScript, *m_Outside));
    EXPECT_EQ(Describe(*m_Spawnable), Expected(5, "five", *m_Inside, *m_Spawnable, *m_Outside))
        << "the original is left as it was";

    // The original's Start already ran in SetUp, so this frame must trace one Start, the copy's.
    Frame();
    EXPECT_EQ(TakeTrace(), "Start Original(Clone)");
}

TEST_F(InstantiateTest, ThePlacedFormPutsTheCopysRootAtTheWorldPoseAndItsChildrenFollow)
{
    // Differs from the requested position, so a copy that merely kept the original's pose would
    // fail.
    TransformOf(*m_Original).SetPosition(Vector3f(1, 2, 3));
    TransformOf(*m_Inside).SetLocalPosition(Vector3f(0, 0, 1));
    Vector3f position(10, 0, -5);
    // A quarter turn about y: the child's local +z becomes world +x.
    Quaternionf rotation(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    Quelt::GameObject* copy =
        GameObjectOf(CallStatic("Spawner", "Place", {Wrapper(*m_Original), &position, &rotation}));
    ASSERT_NE(copy, nullptr);
    m_CopyID = copy->GetInstanceID();
    EXPECT_EQ(TakeTrace(), "Awake Original(Clone) 5,OnEnable Original(Clone),returned");
    EXPECT_EQ(std::string(copy->GetName()), "Original(Clone)");

    Transform& copyTransform = TransformOf(*copy);
    ExpectNear(copyTransform.GetPosition(), position);
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared with 1 instead of comparing the components.
    const Quaternionf placed = copyTransform.GetRotation();
    EXPECT_NEAR(std::abs(placed.x * rotation.x + placed.y * rotation.y + placed.z * rotation.z +
                         placed.w * rotation.w),
                1.0f, 1e-5f);
    ASSERT_EQ(copyTransform.GetChildrenCount(), 1);
    // The child's local (0, 0, 1) turns into (1, 0, 0), and adding the root's (10, 0, -5) gives
    // (11, 0, -5).
    ExpectNear(copyTransform.GetChild(0).GetPosition(), Vector3f(11, 0, -5));
    ExpectNear(TransformOf(*m_Original).GetPosition(), Vector3f(1, 2, 3));
}

TEST_F(InstantiateTest, CloningAComponentClonesItsGameObjectAndAnswersTheCopiedComponent)
{
    MonoObject* copiedInstance = CallStatic("Spawner", "CloneComponent", {m_Spawnable->GetInstance()});
    auto* copiedScript = dynamic_pptr_cast<MonoBehaviour*>(MonoObjectToObject(copiedInstance));
    ASSERT_NE(copiedScript, nullptr);
    // The answer must be the very instance that the copied component owns, not a second managed
    // object for it.
    EXPECT_EQ(copiedScript->GetInstance(), copiedInstance);
    Quelt::GameObject* copy = copiedScript->GetGameObjectPtr();
    ASSERT_NE(copy, nullptr);
    m_CopyID = copy->GetInstanceID();
    EXPECT_NE(copy, m_Original);
    EXPECT_EQ(std::string(copy->GetName()), "Original(Clone)");
    ASSERT_EQ(TransformOf(*copy).GetChildrenCount(), 1);
    Quelt::GameObject& copiedInside = *TransformOf(*copy).GetChild(0).GetGameObjectPtr();
    // Cloning by way of a component must remap references just as cloning the game object does.
    EXPECT_EQ(Describe(*copiedScript), Expected(5, "five", copiedInside, *copiedScript, *m_Outside));
    EXPECT_EQ(TakeTrace(), "Awake Original(Clone) 5,OnEnable Original(Clone)");
}

TEST(MonoInstantiate, NullIsRefusedBeforeTheEngineAndADestroyedObjectFailsInsideIt)
{
    const struct
    {
        const char* method;
        bool placed;
        const char* result;
    } cases[] = {
        {"InstantiateNull", false, "ArgumentException:The object to instantiate is null."},
        {"InstantiateNull", true, "ArgumentException:The object to instantiate at a position is null."},
        // A destroyed object passes the argument check; resolving it raises with an empty message.
        {"InstantiateDestroyed", false, "gone;NullReferenceException:"},
        {"InstantiateDestroyed", true, "gone;NullReferenceException:"},
    };
    for (const auto& c : cases)
    {
        // The argument array holds void*, which can't take the address of the const c.placed, so
        // the flag is copied into a local.
        bool placed = c.placed;
        EXPECT_EQ(CallStaticString("Spawner", c.method, {&placed}), c.result) << c.method << " " << c.placed;
    }
    // A failed call must not leave a half-made copy behind. The search covers every live game
    // object, because a stray copy has no pointer to check.
    std::vector<SInt32> gameObjects;
    Object::FindAllDerivedObjects(ClassID(GameObject), &gameObjects);
    for (SInt32 id : gameObjects)
        EXPECT_NE(std::string(static_cast<Quelt::GameObject*>(Object::IDToPointer(id))->GetName()),
                  "Doomed(Clone)");
}

TEST(MonoInstantiate, ACopyThatAScriptDestroysWhileTheCopiesWakeAnswersNull)
{
    Quelt::GameObject& original = NewGameObject("Armed");
    // Scripts wake in the order of their originals' instance IDs: the destroyer first.
    MonoBehaviour* destroyer = AddScript(original, "DestroysVictimInAwake");
    MonoBehaviour* victim = AddScript(original, "Victim");
    ASSERT_NE(destroyer, nullptr);
    ASSERT_NE(victim, nullptr);
    // Set once both scripts are on the original, so nothing was armed while they were being added.
    // The copies receive the value as a copied script field, and their destroyer acts on it in its
    // Awake.
    MonoClassField* armed = mono_class_get_field_from_name(ScriptClass("DestroysVictimInAwake"), "armed");
    ASSERT_NE(armed, nullptr);
    // mono_field_set_value copies the value from the given address, so the variable must have the
    // managed field's size: MonoBoolean is one byte.
    MonoBoolean yes = 1;
    mono_field_set_value(destroyer->GetInstance(), armed, &yes);
    TakeTrace();

    for (bool placed : {false, true})
    {
        // The victim is the component being cloned, so its copy is what the call would answer. The
        // destroyer's copy removes it before the call returns.
        EXPECT_EQ(CallStaticString("Spawner", "CloneIsNull", {victim->GetInstance(), &placed}),
                  "null reference")
            << placed;
        // The exact match also shows that the victim's copy traced nothing.
        EXPECT_EQ(TakeTrace(), "destroying the victim of Armed(Clone)");
    }
    // The original's first script must still be the destroyer, and the next check finds the victim
    // by its ID.
    EXPECT_EQ(original.QueryComponent<MonoBehaviour>(), destroyer);
    EXPECT_EQ(Object::IDToPointer(victim->GetInstanceID()), victim) << "the original keeps its victim";
    std::vector<SInt32> gameObjects;
    Object::FindAllDerivedObjects(ClassID(GameObject), &gameObjects);
    // Only the victim component is destroyed in a copy, so its game object has to be cleaned up
    // here. The IDs were gathered beforehand, so destroying objects doesn't disturb the loop.
    for (SInt32 id : gameObjects)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::IDToPointer(id));
        if (std::string(gameObject->GetName()) == "Armed(Clone)")
            DestroyObjectHighLevel(gameObject);
    }
    DestroyObjectHighLevel(&original);
}

TEST(MonoDontDestroyOnLoad, MarksTheObjectToSurviveAndIgnoresNullAndDestroyedTargets)
{
    Quelt::GameObject& kept = NewGameObject("KeptAcrossLevels");
    // The keep set is global and may already hold entries, so the test compares sizes before and
    // after instead of expecting fixed ones.
    const size_t before = gLoadLevel.GetKeepSet().size();
    EXPECT_EQ(CallStaticString("Spawner", "KeepNullAndDestroyed"), "ignored");
    EXPECT_EQ(gLoadLevel.GetKeepSet().size(), before);

    CallStatic("Spawner", "Keep", {Wrapper(kept)});
    EXPECT_EQ(gLoadLevel.GetKeepSet().count(PPtr<Object>(&kept)), 1u);
    EXPECT_EQ(gLoadLevel.GetKeepSet().size(), before + 1);
    DestroyObjectHighLevel(&kept);
}

TEST(MonoFind, FindObjectsOfTypeAllIncludesHiddenAndInactiveObjectsThatTheSceneSearchSkips)
{
    Quelt::GameObject& visible = NewGameObject("Visible");
    Quelt::GameObject& hidden = NewGameObject("Hidden");
    Quelt::GameObject& inactive = NewGameObject("Inactive");
    MonoBehaviour* first = AddScript(visible, "Findable");
    AddScript(hidden, "Findable");
    AddScript(inactive, "Findable");
    // This object stays active and differs from the visible one by its flag alone, so the flag is
    // what the scene search must react to.
    hidden.SetHideFlags(Object::kDontSaveHideFlag);
    inactive.Deactivate();
    MonoObject* findable = CallStatic("Spawner", "FindableType");
    MonoObject* neverAdded = CallStatic("Spawner", "NeverAddedType");

    // The scene search must count just the visible object's script, while the full search counts
    // all three. The first result must therefore be the visible one's.
    EXPECT_EQ(CallStaticString("Spawner", "FindCounts", {findable}),
              "scene=1 all=3 first=" + std::to_string(first->GetInstanceID()));
    // A type without instances must give empty results and null, not an error.
    EXPECT_EQ(CallStaticString("Spawner", "FindCounts", {neverAdded}), "scene=0 all=0 first=null");
    for (Quelt::GameObject* gameObject : {&visible, &hidden, &inactive})
        DestroyObjectHighLevel(gameObject);
}
