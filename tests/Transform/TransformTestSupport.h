#pragma once
// Shared fixtures of the transform tests: the engine core started once with Transform and a
// recording component, a small scene builder that destroys what it made, and float comparisons.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A class ID no engine class uses, for the recording component below.
enum
{
    CLASS_TransformChangeRecorder = 199
};

// One delivery of kTransformChanged as the recorder saw it.
struct RecordedChange
{
    std::string gameObject;
    int mask;
    // The cache-valid flag of the recorder's watched transform at delivery time (false when none).
    bool watchedCacheValid;
};

// A component that handles kTransformChanged and appends each delivery to one shared log.
class TransformChangeRecorder : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TransformChangeRecorder, Quelt::Component)
public:
    TransformChangeRecorder(BaseAllocator* allocator, ObjectCreationMode mode)
        : Quelt::Component(allocator, mode)
    {
    }

    static void InitializeClass();
    static void CleanupClass() {}

    void OnTransformChanged(int mask);

    Transform* m_Watched = nullptr;
    static std::vector<RecordedChange> s_Log;
};

// Builds game objects with transforms (and optionally a recorder), active, and destroys them all at
// the end of the test.
class TransformScene : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new active game object with a transform under `father` (null for a root).
    Transform& Make(const char* name, Transform* father = nullptr, bool withRecorder = true);
    TransformChangeRecorder* RecorderOf(Transform& transform);
    // The masks delivered to the named game object, in order.
    std::vector<int> MasksOf(const std::string& gameObject) const;
    std::vector<RecordedChange>& Log() { return TransformChangeRecorder::s_Log; }

private:
    std::vector<Object*> m_Created;
};

// Captures console output (the log) for the lifetime of the object.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    std::string Text();

private:
    FILE* m_File;
    FILE* m_Previous;
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-4f);
// Rotations compared up to sign (q and -q are the same rotation).
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-4f);
void ExpectNear(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-4f);
