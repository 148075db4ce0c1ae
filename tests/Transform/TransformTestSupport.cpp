/*
 * Starts the engine core once for the whole test program and gives each scene test a way to build,
 * observe and destroy game objects. Make produces the objects and notes them in m_Created, which
 * TearDown empties. Recorders append the transform changes they receive to one static log that all
 * scenes share, so it is cleared around each test and after each Make. The log capture swaps the
 * console file for a temporary one and puts the old one back on destruction.
 */
#include "tests/Transform/TransformTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Utilities/LogAssert.h"
#include <cmath>
#include <cstdio>

IMPLEMENT_CLASS_HAS_INIT(TransformChangeRecorder)

std::vector<RecordedChange> TransformChangeRecorder::s_Log;

// The handler is registered for the class ID and not per object. The callback template turns the
// message data into the int argument of OnTransformChanged.
void TransformChangeRecorder::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(TransformChangeRecorder), kTransformChanged,
        &MessageCallbackWithData<TransformChangeRecorder, int, &TransformChangeRecorder::OnTransformChanged>,
        kMessagePlainValue);
}

void TransformChangeRecorder::OnTransformChanged(int mask)
{
    // The flag is read during delivery, so a test can tell whether the watched cache had already
    // been dropped when the message arrived. False also results when nothing is watched.
    s_Log.push_back({GetName(), mask, m_Watched != nullptr && m_Watched->IsCacheValid()});
}

namespace
{
// The start-up sequence of the engine core, with Transform registered before the placeholders.
class TransformEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Keep this order: the ID limit comes before any registration, all classes are registered
        // before they are initialized, and the message identifiers are set up before the message
        // handlers.
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterClass_TransformChangeRecorder();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
    }
};

// Runs during static initialization, so the environment is known before the tests start.
// GoogleTest takes ownership of the object and deletes it.
const ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new TransformEnvironment);
} // namespace

void TransformScene::SetUp()
{
    TransformChangeRecorder::s_Log.clear();
}

// Destroys in reverse order of creation, so for one Make call the recorder goes first, then the
// transform, then the game object.
void TransformScene::TearDown()
{
    // The hierarchy is not unlinked by destruction; deleting everything at once is enough here.
    for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
        DestroySingleObject(*it);
    m_Created.clear();
    TransformChangeRecorder::s_Log.clear();
}

Transform& TransformScene::Make(const char* name, Transform* father, bool withRecorder)
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name);
    m_Created.push_back(gameObject);

    auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    m_Created.push_back(transform);
    gameObject->AddComponent(*transform);
    if (withRecorder)
    {
        auto* recorder =
            static_cast<TransformChangeRecorder*>(Object::Produce(ClassID(TransformChangeRecorder)));
        m_Created.push_back(recorder);
        gameObject->AddComponent(*recorder);
    }
    // The object is active before it gets its father, so linking happens between live objects.
    gameObject->Activate();
    if (father != nullptr)
        transform->SetParent(father, 0);
    // Drops the messages caused by the construction itself. It empties the whole log, so a Make in
    // the middle of a test also loses what earlier steps recorded.
    TransformChangeRecorder::s_Log.clear();
    return *transform;
}

TransformChangeRecorder* TransformScene::RecorderOf(Transform& transform)
{
    return transform.QueryComponent<TransformChangeRecorder>();
}

// Matches by name, so the masks of two game objects with the same name would end up in one list.
std::vector<int> TransformScene::MasksOf(const std::string& gameObject) const
{
    std::vector<int> masks;
    for (const RecordedChange& change : TransformChangeRecorder::s_Log)
    {
        if (change.gameObject == gameObject)
            masks.push_back(change.mask);
    }
    return masks;
}

// Relies on m_File being declared before m_Previous: members are initialized in that order, so the
// temporary file is open when SetConsoleFile receives it.
CapturedLog::CapturedLog() : m_File(std::tmpfile()), m_Previous(SetConsoleFile(m_File)) {}

CapturedLog::~CapturedLog()
{
    // The console must let go of the file before it is closed. A previous file of stdout is
    // restored by passing null.
    SetConsoleFile(m_Previous == stdout ? nullptr : m_Previous);
    std::fclose(m_File);
}

// Returns everything captured so far and can be called repeatedly, because it reads from the start
// each time. Reading on to the end of the file leaves the stream where further log output can be
// appended.
std::string CapturedLog::Text()
{
    std::fflush(m_File);
    std::string text;
    std::rewind(m_File);
    char buffer[512];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), m_File)) > 0)
        text.append(buffer, count);
    return text;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance)
{
    // If actual is (0, 0, 0, 1) and expected is (0, 0, 0, -1), the dot product is -1 and expected
    // is flipped before the comparison.
    const float sign = Dot(actual, expected) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, tolerance);
    EXPECT_NEAR(actual.y, sign * expected.y, tolerance);
    EXPECT_NEAR(actual.z, sign * expected.z, tolerance);
    EXPECT_NEAR(actual.w, sign * expected.w, tolerance);
}

void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
}
