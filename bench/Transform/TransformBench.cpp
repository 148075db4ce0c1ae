// World-matrix update cost of the transform hierarchy, reported as time per transform.
//
// BM_MoveRootThenUpdateHierarchy: a complete tree of 10,000 transforms (fan-out given as the
// argument: 2 gives depth 13, 8 depth 5, 100 depth 2) whose root moves once per iteration; then every
// transform's local-to-world matrix is recomputed. Each matrix walks the whole father chain, so the
// cost grows with depth.
// BM_MoveSiblingsOneByOne: 10,000 children of one root, each moved and its matrix recomputed in turn.
//
// Every transform has an active game object without transform-changed handlers, so notification
// costs the supported-message test per transform, as in a scene of plain objects.
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Transform/Transform.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
constexpr int kTransformCount = 10000;

void StartEngineCoreOnce()
{
    static const bool started = []
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)started;
}

// Game objects with transforms; destroyed with the scene.
class Scene
{
public:
    ~Scene()
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }

    Transform& Add(Transform* father)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(*transform);
        gameObject->Activate();
        if (father != nullptr)
            transform->SetParent(father, 0);
        transform->SetLocalTRS(Vector3f(1.0f, 0.5f, 0.25f), AxisAngleToQuaternion(Vector3f::yAxis, 0.1f),
                               Vector3f::one);
        m_Objects.push_back(gameObject);
        m_Objects.push_back(transform);
        m_Transforms.push_back(transform);
        return *transform;
    }

    std::vector<Transform*> m_Transforms;

private:
    std::vector<Object*> m_Objects;
};

void ReportPerTransform(benchmark::State& state)
{
    const int64_t transforms = state.iterations() * kTransformCount;
    state.SetItemsProcessed(transforms);
    state.counters["time_per_transform"] = benchmark::Counter(
        static_cast<double>(transforms), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MoveRootThenUpdateHierarchy(benchmark::State& state)
{
    StartEngineCoreOnce();
    const int fanOut = static_cast<int>(state.range(0));
    Scene scene;
    scene.Add(nullptr);
    for (int i = 1; i < kTransformCount; ++i)
        scene.Add(scene.m_Transforms[(i - 1) / fanOut]);

    Transform& root = *scene.m_Transforms[0];
    Matrix4x4f matrix;
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset += 0.01f;
        root.SetLocalPosition(Vector3f(offset, 0.0f, 0.0f));
        for (Transform* transform : scene.m_Transforms)
        {
            transform->CalculateTransformMatrix(matrix);
            benchmark::DoNotOptimize(matrix);
        }
    }
    ReportPerTransform(state);
}
BENCHMARK(BM_MoveRootThenUpdateHierarchy)->Arg(2)->Arg(8)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_MoveSiblingsOneByOne(benchmark::State& state)
{
    StartEngineCoreOnce();
    Scene scene;
    Transform& root = scene.Add(nullptr);
    std::vector<Transform*> siblings;
    for (int i = 0; i < kTransformCount; ++i)
        siblings.push_back(&scene.Add(&root));

    Matrix4x4f matrix;
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset += 0.01f;
        for (Transform* sibling : siblings)
        {
            sibling->SetLocalPosition(Vector3f(offset, 1.0f, 2.0f));
            sibling->CalculateTransformMatrix(matrix);
            benchmark::DoNotOptimize(matrix);
        }
    }
    ReportPerTransform(state);
}
BENCHMARK(BM_MoveSiblingsOneByOne)->Unit(benchmark::kMicrosecond);
} // namespace
