// Halos: the halo manager's registry (handles, order, updates), the fade by camera depth, and owners
// (halo components and halo lights) that follow their objects and register again with the manager of
// a new level, and the render settings' strengths that scale the lights' halos and flares. Drawing is checked
// through plovex (tests/Player's lit scene).
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Transform/Transform.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include "tests/Support/SceneObjects.h"

namespace
{
class HaloTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Halos = NewHaloManager();
    }
    void TearDown() override
    {
        for (Quelt::GameObject*& gameObject : m_GameObjects)
        {
            if (gameObject != nullptr)
                DestroyObject(*gameObject);
            gameObject = nullptr;
        }
        ReplaceHaloManager(nullptr);
        RenderLoopTest::TearDown();
    }

    HaloManager* NewHaloManager()
    {
        auto* manager = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager)));
        manager->Reset();
        ReplaceHaloManager(manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        return manager;
    }

    // A level load: the old manager goes, the new one takes the slot.
    void ReplaceHaloManager(HaloManager* manager)
    {
        Object* old = GetManagerPtrFromContext(ManagerContext::kHaloManager);
        SetManagerPtrInContext(ManagerContext::kHaloManager, manager);
        if (old != nullptr && old != manager)
            DestroySingleObject(old);
        m_Halos = manager;
    }

    Quelt::GameObject& NewObjectAt(const Vector3f& position)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        m_GameObjects.push_back(gameObject);
        auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(*transform);
        transform->SetPosition(position);
        return *gameObject;
    }

    HaloManager* m_Halos = nullptr;
};
} // namespace

TEST_F(HaloTest, HandlesFollowTheLastEntryAndUpdatesFindTheirEntry)
{
    EXPECT_EQ(m_Halos->AddHalo(), 1);
    EXPECT_EQ(m_Halos->AddHalo(), 2);
    m_Halos->DeleteHalo(1);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
    m_Halos->UpdateHalo(3, Vector3f(1, 2, 3), ColorRGBA32(10, 20, 30, 40), 2.0f, 1u << 4);
    m_Halos->UpdateHalo(99, Vector3f(9, 9, 9), ColorRGBA32(1, 1, 1, 1), 9.0f, 1u);
    m_Halos->DeleteHalo(99);
    const std::vector<HaloManager::Halo>& halos = m_Halos->GetHalos();
    ASSERT_EQ(halos.size(), 2u);
    EXPECT_EQ(halos[0].handle, 2);
    EXPECT_EQ(halos[0].size, 1.0f); // as added
    EXPECT_EQ(halos[1].handle, 3);
    EXPECT_EQ(halos[1].position.z, 3.0f);
    EXPECT_EQ(halos[1].color.g, 20);
    EXPECT_EQ(halos[1].layers, 1u << 4);
    // Deleting the last entry hands its handle out again.
    m_Halos->DeleteHalo(3);
    EXPECT_EQ(m_Halos->AddHalo(), 3);
}

TEST_F(HaloTest, AHaloFadesInBetweenOneAndTwoRadiiInFrontOfTheCamera)
{
    const struct
    {
        float z, size;
        int fade; // below 0: not drawn
    } cases[] = {{-3.0f, 2.0f, 128}, {-1.5f, 2.0f, -1}, {-2.0f, 2.0f, 0},  {-4.0f, 2.0f, 255},
                 {-9.0f, 2.0f, 255}, {1.0f, 2.0f, -1},  {-3.5f, 2.0f, 191}};
    for (const auto& c : cases)
        EXPECT_EQ(HaloManager::FadeFactor(c.z, c.size), c.fade) << c.z;
}

TEST_F(HaloTest, HaloComponentsAndHaloLightsFollowTheirObjectsAndANewLevelsManager)
{
    Quelt::GameObject& glowObject = NewObjectAt(Vector3f(1, 2, 3));
    Halo& glow = Attach<Halo>(glowObject);
    glowObject.SetLayer(3);
    glowObject.Activate();
    ASSERT_EQ(m_Halos->GetHalos().size(), 1u);
    EXPECT_EQ(m_Halos->GetHalos()[0].size, 5.0f);
    EXPECT_EQ(m_Halos->GetHalos()[0].color.r, 128);
    EXPECT_EQ(m_Halos->GetHalos()[0].layers, 1u << 3);
    glowObject.QueryComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));
    EXPECT_EQ(m_Halos->GetHalos()[0].position.x, 4.0f);

    // A light with a halo: the halo strength (0.5 by default) scales colour and range.
    Quelt::GameObject& lampObject = NewObjectAt(Vector3f(0, 0, 0));
    Light& lamp = Attach<Light>(lampObject);
    lamp.SetRange(4.0f);
    lamp.SetColor(ColorRGBAf(1, 0.5f, 0, 1));
    lamp.SetDrawHalo(true);
    lampObject.Activate();
    ASSERT_EQ(m_Halos->GetHalos().size(), 2u);
    EXPECT_EQ(m_Halos->GetHalos()[1].size, 2.0f);
    EXPECT_EQ(m_Halos->GetHalos()[1].color.r, 128);
    EXPECT_EQ(m_Halos->GetHalos()[1].color.g, 64);
    // A new strength reaches the lights' halos at once, however it is set.
    m_Settings->SetHaloStrength(1.0f);
    EXPECT_EQ(m_Halos->GetHalos()[1].size, 4.0f);
    EXPECT_EQ(m_Halos->GetHalos()[1].color.r, 255);
    m_Settings->SetHaloStrength(0.5f);
    EXPECT_EQ(m_Halos->GetHalos()[1].size, 2.0f);
    // And a new flare strength reaches the light's flare.
    auto* flare = static_cast<Flare*>(Object::Produce(ClassID(Flare)));
    flare->Reset();
    lamp.SetFlare(flare);
    const auto brightness = [flare]
    {
        for (const FlareManager::FlareEntry& entry : FlareManager::Get().GetEntries())
            if (entry.m_Used && static_cast<Flare*>(entry.m_Flare) == flare)
                return entry.m_Brightness;
        return -1.0f;
    };
    EXPECT_EQ(brightness(), 1.0f);
    m_Settings->SetFlareStrength(0.25f);
    EXPECT_EQ(brightness(), 0.25f);
    m_Settings->SetFlareStrength(1.0f);
    lamp.SetFlare(nullptr);
    DestroySingleObject(flare);
    lamp.SetEnabled(false);
    EXPECT_EQ(m_Halos->GetHalos().size(), 1u);
    lamp.SetEnabled(true);

    // A new level's manager: both owners register there instead of writing their old handles.
    HaloManager* next = static_cast<HaloManager*>(Object::Produce(ClassID(HaloManager)));
    next->Reset();
    ReplaceHaloManager(next);
    next->AddHalo(); // the level's own first halo takes handle 1
    next->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(next->GetHalos().size(), 3u);
    EXPECT_EQ(next->GetHalos()[0].size, 1.0f) << "the other halo keeps its entry";
    glow.m_Size = 7.0f;
    glowObject.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 1));
    int sevens = 0;
    for (const HaloManager::Halo& halo : next->GetHalos())
        sevens += halo.size == 7.0f ? 1 : 0;
    EXPECT_EQ(sevens, 1);
    EXPECT_EQ(next->GetHalos()[0].size, 1.0f);
}
