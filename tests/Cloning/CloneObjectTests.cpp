// Cloning objects: hierarchies, single components and plain assets; names, the pose of the root, what
// is shared and what is remapped, and when the clones are woken.
#include "tests/Cloning/CloningTestSupport.h"

#include "Runtime/Serialize/CloneObject.h"

#include <cmath>

using Quelt::GameObject;

namespace
{
// Clones game objects, components and assets and compares the copies with their sources. Most
// tests build one small hierarchy, call CloneObject or InstantiateObject on a part of it, then
// follow the copy's transforms and renderers to see which references moved to clones, which stayed
// shared and which were cleared. Renderers add a record to a log shared by the class when they are
// woken, so that log must be emptied after the sources are made and before anything is cloned. The
// last test clones a prefab that is loaded back from a file.
class CloneObjectTest : public CloningTest
{
protected:
    // Outside (not cloned) is the father of Root; Root has the children Left and Right. Root's renderer
    // uses the shared material, looks at Left and holds a reference that cloning must clear; Left's
    // renderer looks at Right.
    void BuildHierarchy()
    {
        m_Outside = &MakeGameObject("Outside");
        m_Root = &MakeGameObject("Root");
        m_Left = &MakeGameObject("Left");
        m_Right = &MakeGameObject("Right");
        m_Texture = &MakeAsset<CloneTestTexture>("Bricks");
        m_Material = &MakeAsset<CloneTestMaterial>("Wall");
        m_Material->m_Texture = m_Texture;

        TransformOf(*m_Root).SetParent(&TransformOf(*m_Outside));
        TransformOf(*m_Left).SetParent(&TransformOf(*m_Root));
        TransformOf(*m_Right).SetParent(&TransformOf(*m_Root));
        // Outside is moved far from the origin so that a clone which kept its father, or took over
        // that father's offset, would miss the pose the instantiate test expects.
        TransformOf(*m_Outside).SetPosition(Vector3f(100, 0, 0));
        TransformOf(*m_Left).SetLocalPosition(Vector3f(1, 0, 0));

        m_RootRenderer = &Add<CloneTestRenderer>(*m_Root);
        m_RootRenderer->m_Materials.push_back(m_Material);
        m_RootRenderer->m_Target = &TransformOf(*m_Left);
        // This is the same texture the material uses, so a reference cleared in the clone cannot
        // be explained by the texture being gone.
        m_RootRenderer->m_ClearedOnClone = m_Texture;
        m_RootRenderer->m_Value = 7;
        m_LeftRenderer = &Add<CloneTestRenderer>(*m_Left);
        m_LeftRenderer->m_Target = &TransformOf(*m_Right);
        // Adding the renderers may have left records behind; from here on the log holds what
        // cloning wakes.
        CloneTestRenderer::s_AwakeLog.clear();
    }

    // Dereferences the lookup without a check, so the game object must have a Transform.
    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    static GameObject& GameObjectOf(Transform& transform) { return transform.GetGameObject(); }

    // Counts the game objects alive in the whole process, so tests compare it with a count taken
    // beforehand.
    int CountGameObjects() const { return Object::FindObjectsOfType(ClassID(GameObject)); }

    // These pointers stay null until BuildHierarchy runs; tests that make their own sources must
    // not use them.
    GameObject* m_Outside = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Left = nullptr;
    GameObject* m_Right = nullptr;
    CloneTestTexture* m_Texture = nullptr;
    CloneTestMaterial* m_Material = nullptr;
    CloneTestRenderer* m_RootRenderer = nullptr;
    CloneTestRenderer* m_LeftRenderer = nullptr;
};

TEST_F(CloneObjectTest, CloningAHierarchyCopiesEveryGameObjectAndComponentAndNamesOnlyTheRoot)
{
    BuildHierarchy();
    const int gameObjectsBefore = CountGameObjects();
    const int transformsBefore = Object::FindObjectsOfType(ClassID(Transform));
    const int renderersBefore = Object::FindObjectsOfType(ClassID(CloneTestRenderer));

    Object* clone = CloneObject(*m_Root);

    GameObject* root = dynamic_pptr_cast<GameObject*>(clone);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, m_Root);
    // Root, Left and Right make three. Outside is not copied, because cloning goes down from the
    // given object and not up to its father.
    EXPECT_EQ(CountGameObjects(), gameObjectsBefore + 3);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(Transform)), transformsBefore + 3);
    // Right has no renderer, so three game objects bring two renderers.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(CloneTestRenderer)), renderersBefore + 2);
    EXPECT_STREQ(root->GetName(), "Root(Clone)");
    EXPECT_STREQ(m_Root->GetName(), "Root");

    Transform& rootTransform = TransformOf(*root);
    ASSERT_EQ(rootTransform.GetChildrenCount(), 2);
    EXPECT_STREQ(GameObjectOf(rootTransform.GetChild(0)).GetName(), "Left");
    EXPECT_STREQ(GameObjectOf(rootTransform.GetChild(1)).GetName(), "Right");
    EXPECT_NE(&GameObjectOf(rootTransform.GetChild(0)), m_Left);
    EXPECT_NE(&GameObjectOf(rootTransform.GetChild(1)), m_Right);
    // The source hierarchy is untouched.
    EXPECT_EQ(TransformOf(*m_Root).GetChildrenCount(), 2);
    // A clone that had been attached next to its source would make this 2.
    EXPECT_EQ(TransformOf(*m_Outside).GetChildrenCount(), 1);

    // Clones are ordinary run-time objects.
    EXPECT_LT(root->GetInstanceID(), 0);
    EXPECT_FALSE(root->IsPersistent());
    EXPECT_EQ(root->GetHideFlags(), 0);
}

TEST_F(CloneObjectTest, ReferencesInsideTheHierarchyPointAtTheClonesAndSharedAssetsStayShared)
{
    BuildHierarchy();
    auto* root = dynamic_pptr_cast<GameObject*>(CloneObject(*m_Root));
    ASSERT_NE(root, nullptr);
    Transform& rootTransform = TransformOf(*root);
    ASSERT_EQ(rootTransform.GetChildrenCount(), 2);
    Transform& left = rootTransform.GetChild(0);
    Transform& right = rootTransform.GetChild(1);

    // Fathers: the children's point at the cloned root; the root's father lay outside and is cleared.
    EXPECT_EQ(left.GetParent(), &rootTransform);
    EXPECT_EQ(right.GetParent(), &rootTransform);
    EXPECT_EQ(rootTransform.GetParent(), nullptr);
    // A null GetParent could also come from an ID that leads nowhere, so the stored ID itself is
    // checked for 0.
    EXPECT_EQ(rootTransform.GetParentPtrInternal().GetInstanceID(), 0);

    // Components belong to the cloned game objects.
    auto* rootRenderer = root->QueryComponent<CloneTestRenderer>();
    ASSERT_NE(rootRenderer, nullptr);
    EXPECT_NE(rootRenderer, m_RootRenderer);
    EXPECT_EQ(rootRenderer->GetGameObjectPtr(), root);
    EXPECT_EQ(rootTransform.GetGameObjectPtr(), root);
    auto* leftRenderer = GameObjectOf(left).QueryComponent<CloneTestRenderer>();
    ASSERT_NE(leftRenderer, nullptr);

    // Internal references go to the copies, assets stay shared, ClearOnClone references are cleared.
    EXPECT_EQ(static_cast<Transform*>(rootRenderer->m_Target), &left);
    EXPECT_EQ(static_cast<Transform*>(leftRenderer->m_Target), &right);
    ASSERT_EQ(rootRenderer->m_Materials.size(), 1u);
    EXPECT_EQ(static_cast<CloneTestMaterial*>(rootRenderer->m_Materials[0]), m_Material);
    EXPECT_EQ(rootRenderer->m_ClearedOnClone.GetInstanceID(), 0);
    // Plain values are copied as they are; 7 was set on the source in BuildHierarchy.
    EXPECT_EQ(rootRenderer->m_Value, 7);
    // The source keeps its own references.
    EXPECT_EQ(static_cast<Transform*>(m_RootRenderer->m_Target), &TransformOf(*m_Left));
    EXPECT_EQ(m_RootRenderer->m_ClearedOnClone.GetInstanceID(), m_Texture->GetInstanceID());
    // No asset was copied.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(CloneTestMaterial)), 1);
}

TEST_F(CloneObjectTest, ClonesAreWokenOnceWithModeFourAfterEveryReferenceIsRemapped)
{
    BuildHierarchy();
    auto* root = dynamic_pptr_cast<GameObject*>(CloneObject(*m_Root));
    ASSERT_NE(root, nullptr);
    Transform& rootTransform = TransformOf(*root);
    Transform& left = rootTransform.GetChild(0);
    Transform& right = rootTransform.GetChild(1);
    auto* rootRenderer = root->QueryComponent<CloneTestRenderer>();
    auto* leftRenderer = GameObjectOf(left).QueryComponent<CloneTestRenderer>();

    // Each renderer saw, when woken, its final owner, its target among the clones with that target's
    // father already remapped, and the root's final name.
    ASSERT_EQ(CloneTestRenderer::s_AwakeLog.size(), 2u);
    // Keyed by the renderer's instance ID because the order in which clones wake is not part of
    // what is tested.
    std::map<SInt32, RendererAwakeRecord> byRenderer;
    // A second record for one renderer would overwrite its first. With exactly two records and
    // both IDs found below, each clone was woken once.
    for (const RendererAwakeRecord& record : CloneTestRenderer::s_AwakeLog)
        byRenderer[record.renderer] = record;
    ASSERT_EQ(byRenderer.count(rootRenderer->GetInstanceID()), 1u);
    ASSERT_EQ(byRenderer.count(leftRenderer->GetInstanceID()), 1u);
    const RendererAwakeRecord& rootRecord = byRenderer[rootRenderer->GetInstanceID()];
    EXPECT_EQ(rootRecord.mode, kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(rootRecord.gameObject, root->GetInstanceID());
    // The record holds the name as it was at wake time, so the suffix must be added before the
    // clones are woken.
    EXPECT_EQ(rootRecord.gameObjectName, "Root(Clone)");
    EXPECT_EQ(rootRecord.target, left.GetInstanceID());
    // The target's father is read at wake time too. It would be the source Root, or nothing, if
    // waking began before the transforms were remapped.
    EXPECT_EQ(rootRecord.targetFather, rootTransform.GetInstanceID());
    const RendererAwakeRecord& leftRecord = byRenderer[leftRenderer->GetInstanceID()];
    EXPECT_EQ(leftRecord.mode, kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ(leftRecord.target, right.GetInstanceID());
    EXPECT_EQ(leftRecord.targetFather, rootTransform.GetInstanceID());
    // Cloned game objects are active.
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(GameObjectOf(right).IsActive());
}

TEST_F(CloneObjectTest, InstantiatePlacesAParentlessRootAtTheGivenPose)
{
    BuildHierarchy();
    const Vector3f position(5, 6, 7);
    // A quaternion holds the sine and cosine of half the angle, so 1 radian uses 0.5.
    const Quaternionf rotation(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f)); // about y by 1 radian

    Object* clone = InstantiateObject(*m_Root, position, rotation);

    auto* root = dynamic_pptr_cast<GameObject*>(clone);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Root(Clone)");
    Transform& rootTransform = TransformOf(*root);
    // The pose is given in world space; without a father the local and world pose are the same.
    EXPECT_EQ(rootTransform.GetParent(), nullptr);
    const Vector3f placed = rootTransform.GetPosition();
    EXPECT_NEAR(placed.x, 5, 1e-5f);
    EXPECT_NEAR(placed.y, 6, 1e-5f);
    EXPECT_NEAR(placed.z, 7, 1e-5f);
    const Quaternionf turned = rootTransform.GetRotation();
    EXPECT_NEAR(turned.y, rotation.y, 1e-5f);
    EXPECT_NEAR(turned.w, rotation.w, 1e-5f);
    // The child keeps its local offset and so follows the root.
    Transform& left = rootTransform.GetChild(0);
    EXPECT_NEAR(left.GetLocalPosition().x, 1, 1e-5f);
    const Vector3f leftWorld = left.GetPosition();
    // Turning the offset (1, 0, 0) by 1 radian about y gives (cos 1, 0, -sin 1), about (0.540, 0,
    // -0.841). Added to (5, 6, 7), that puts the child near x 5.540 and z 6.159.
    EXPECT_NEAR(leftWorld.x, 5 + std::cos(1.0f), 1e-4f);
    EXPECT_NEAR(leftWorld.z, 7 - std::sin(1.0f), 1e-4f);
    // The source stays where it was.
    EXPECT_EQ(TransformOf(*m_Root).GetParent(), &TransformOf(*m_Outside));
    // This form of InstantiateObject wakes the clones itself: one record for each of the two
    // renderers.
    ASSERT_EQ(CloneTestRenderer::s_AwakeLog.size(), 2u);
}

TEST_F(CloneObjectTest, CloningAComponentReturnsItsCloneOnACopiedGameObject)
{
    BuildHierarchy();
    // A component cannot stand alone, so its game object is copied with it, yet the returned
    // object is the component's clone and not the game object.
    Object* clone = CloneObject(*m_LeftRenderer);

    auto* renderer = dynamic_pptr_cast<CloneTestRenderer*>(clone);
    ASSERT_NE(renderer, nullptr);
    EXPECT_NE(renderer, m_LeftRenderer);
    GameObject* gameObject = renderer->GetGameObjectPtr();
    ASSERT_NE(gameObject, nullptr);
    EXPECT_NE(gameObject, m_Left);
    EXPECT_STREQ(gameObject->GetName(), "Left(Clone)");
    EXPECT_STREQ(m_Left->GetName(), "Left");
    // Only Left's hierarchy came along: the target Right lies outside it and is shared.
    EXPECT_EQ(static_cast<Transform*>(renderer->m_Target), &TransformOf(*m_Right));
    // Left's father Root was not cloned, so the copy becomes a root, while a target outside the
    // copied part is kept. Fathers and ordinary references are thus treated differently.
    EXPECT_EQ(TransformOf(*gameObject).GetParent(), nullptr);

    // The instantiate form returns the component too, placed through its game object.
    Object* placed = InstantiateObject(*m_LeftRenderer, Vector3f(0, 3, 0), Quaternionf(0, 0, 0, 1));
    auto* placedRenderer = dynamic_pptr_cast<CloneTestRenderer*>(placed);
    ASSERT_NE(placedRenderer, nullptr);
    EXPECT_STREQ(placedRenderer->GetGameObject().GetName(), "Left(Clone)");
    EXPECT_NEAR(TransformOf(placedRenderer->GetGameObject()).GetPosition().y, 3, 1e-5f);
}

TEST_F(CloneObjectTest, AnInactiveGameObjectGivesAnActiveClone)
{
    GameObject& source = MakeGameObject("Sleeper");
    Add<CloneTestRenderer>(source);
    source.Deactivate();
    ASSERT_FALSE(source.IsActive());

    auto* clone = dynamic_pptr_cast<GameObject*>(CloneObject(source));

    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsActive());
    EXPECT_FALSE(source.IsActive());
    // The activation reaches the components as well, not just the game object's own flag.
    EXPECT_TRUE(clone->QueryComponent<CloneTestRenderer>()->IsActive());
}

TEST_F(CloneObjectTest, APlainAssetIsClonedAloneWithItsReferencesKept)
{
    CloneTestTexture& texture = MakeAsset<CloneTestTexture>("Bricks");
    CloneTestMaterial& material = MakeAsset<CloneTestMaterial>("Wall");
    material.m_Texture = &texture;
    // The flags are set on the source so that the 0 expected on the clone proves they were reset,
    // and not merely that they were never set.
    material.SetHideFlags(Object::kAllHideFlags);
    const int objectsBefore = static_cast<int>(Object::GetLiveObjectCount());

    // An asset has no transform, so the position and rotation have nothing to act on and the
    // result is the same as for a plain clone.
    auto* clone = dynamic_pptr_cast<CloneTestMaterial*>(
        InstantiateObject(material, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1)));

    ASSERT_NE(clone, nullptr);
    // Exactly one more live object: the texture was not copied and cloning left no helper object
    // behind.
    EXPECT_EQ(static_cast<int>(Object::GetLiveObjectCount()), objectsBefore + 1);
    EXPECT_STREQ(clone->GetName(), "Wall(Clone)");
    EXPECT_EQ(static_cast<CloneTestTexture*>(clone->m_Texture), &texture);
    EXPECT_EQ(clone->GetHideFlags(), 0);
    // Comparing the whole list checks the mode and also that the clone was woken just once.
    EXPECT_EQ(clone->m_AwakeModes, std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad});
    // The source's list stays empty, so cloning must not wake the object it copies from.
    EXPECT_TRUE(material.m_AwakeModes.empty());
}

TEST_F(CloneObjectTest, TheFourArgumentInstantiateLeavesTheAwakeToTheCaller)
{
    BuildHierarchy();
    // The call fills this table with pairs of source ID and clone ID, and the caller needs it
    // afterwards to wake the clones.
    InstanceIDRemapTable table;
    auto* root = dynamic_pptr_cast<GameObject*>(
        InstantiateObject(*m_Root, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), table));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "Root(Clone)");
    // The renderers exist and have their final names, but none has been woken yet.
    EXPECT_TRUE(CloneTestRenderer::s_AwakeLog.empty());

    // Three game objects, three transforms, two renderers; sorted by source ID; the root's pair leads
    // to the returned clone.
    EXPECT_EQ(table.size(), 8u);
    EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
    bool foundRoot = false;
    for (const auto& entry : table)
        foundRoot |= entry.first == m_Root->GetInstanceID() && entry.second == root->GetInstanceID();
    EXPECT_TRUE(foundRoot);

    // The same table must be passed on: it is what tells this call which objects to wake. The two
    // renderer records appear only after it.
    AwakeAndActivateClonedObjects(table);
    EXPECT_EQ(CloneTestRenderer::s_AwakeLog.size(), 2u);
}

TEST_F(CloneObjectTest, APrefabLoadedFromItsFileClonesIntoRunTimeObjects)
{
    // prefab.assets: Prefab (1) with Transform (2) and renderer (3) using a material (4) of the same
    // file that belongs to no hierarchy.
    const std::string prefabPath = Path("prefab.assets");
    auto* gameObject = MakeInFile<GameObject>(prefabPath, 1);
    gameObject->SetName("Prefab");
    auto* transform = MakeInFile<Transform>(prefabPath, 2);
    gameObject->AddComponent(*transform);
    auto* renderer = MakeInFile<CloneTestRenderer>(prefabPath, 3);
    gameObject->AddComponent(*renderer);
    auto* material = MakeInFile<CloneTestMaterial>(prefabPath, 4);
    material->SetName("PrefabMaterial");
    // The material shares the prefab's file but hangs on no game object, which tests that being in
    // the same file is not enough to be cloned.
    renderer->m_Materials.push_back(material);
    renderer->m_Target = transform;
    // After this the local pointers to the four objects must not be used; the test goes on by file
    // ID instead.
    WriteAndUnload(prefabPath, {gameObject, transform, renderer, material});
    // Emptied again because making and writing the prefab may have woken its renderer.
    CloneTestRenderer::s_AwakeLog.clear();

    auto* prefab = dynamic_pptr_cast<GameObject*>(Object::IDToPointer(FileID(prefabPath, 1)));
    // IDToPointer just looks among the loaded objects, so null proves that the prefab has really
    // left memory.
    ASSERT_EQ(prefab, nullptr);
    // Turning the PPtr into a pointer loads the object from its file, unlike the lookup above.
    prefab = PPtr<GameObject>::FromInstanceID(FileID(prefabPath, 1));
    ASSERT_NE(prefab, nullptr);
    ASSERT_TRUE(prefab->IsPersistent());

    auto* clone = dynamic_pptr_cast<GameObject*>(
        InstantiateObject(*prefab, Vector3f(0, 1, 0), Quaternionf(0, 0, 0, 1)));

    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->GetName(), "Prefab(Clone)");
    // Run-time objects have negative IDs, so the clone cannot be mistaken for an object that
    // belongs to the file.
    EXPECT_LT(clone->GetInstanceID(), 0);
    EXPECT_FALSE(clone->IsPersistent());
    auto* clonedRenderer = clone->QueryComponent<CloneTestRenderer>();
    ASSERT_NE(clonedRenderer, nullptr);
    EXPECT_LT(clonedRenderer->GetInstanceID(), 0);
    // The target pointed at the prefab's own transform, so in the clone it must lead to the
    // clone's transform, although the source came from disk.
    EXPECT_EQ(static_cast<Transform*>(clonedRenderer->m_Target), clone->QueryComponent<Transform>());
    ASSERT_EQ(clonedRenderer->m_Materials.size(), 1u);
    // The reference still carries the material's file ID. Comparing IDs avoids having to load the
    // material.
    EXPECT_EQ(clonedRenderer->m_Materials[0].GetInstanceID(), FileID(prefabPath, 4));
    // An empty path means that no file is on record for the clone, so it is not tied to
    // prefab.assets.
    EXPECT_TRUE(Manager().GetPathName(clone->GetInstanceID()).empty());
}
} // namespace
