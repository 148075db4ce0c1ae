// Transform: local pose, hierarchy, change notification, consistency repair, path lookup and class
// registration. World space and matrices live in TransformWorldSpace.cpp.
#include "Runtime/Transform/Transform.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/LogAssert.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_CLASS(Transform)
IMPLEMENT_OBJECT_SERIALIZE(Transform)

void RegisterTransformClasses()
{
    RegisterClass_Transform();
}

namespace
{
constexpr float kTransformTypeEpsilon = 0.0001f;
// The euler angles' degrees-to-radians factor: one bit above the shared kDegreesToRadians
// (0x3C8EFA36, not ...35), which the transform's euler angles were pinned with.
constexpr float kEulerDegreesToRadians = 0.017453294f;
constexpr int kMaxPathNesting = 2000;

// The process-wide nesting counter of relative path lookups (main thread only).
int s_PathLookupNesting = 0;

struct PathNestingScope
{
    PathNestingScope() { ++s_PathLookupNesting; }
    ~PathNestingScope() { --s_PathLookupNesting; }
    PathNestingScope(const PathNestingScope&) = delete;
    PathNestingScope& operator=(const PathNestingScope&) = delete;
};
} // namespace

TransformType CalculateTransformType(const Vector3f& scale)
{
    if (std::fabs(scale.x - scale.y) < kTransformTypeEpsilon &&
        std::fabs(scale.y - scale.z) < kTransformTypeEpsilon)
    {
        if (std::fabs(scale.x - 1.0f) < kTransformTypeEpsilon)
            return kScaleIdentity;
        if (scale.x > 0.0f)
            return kScaleUniform;
        return kScaleNonUniform | kScaleNegative;
    }
    if (scale.x <= 0.0f || scale.y <= 0.0f || scale.z <= 0.0f)
        return kScaleNonUniform | kScaleNegative;
    return kScaleNonUniform;
}

Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode)
    : Quelt::Component(allocator, mode), m_LocalRotation(0.0f, 0.0f, 0.0f, 1.0f),
      m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::one) // consistent with the type below even before Reset runs
      ,
      m_InternalTransformType(kScaleIdentity), m_Children(TransformComList::allocator_type(allocator)),
      m_CachedTransformType(kScaleIdentity), m_CachedTransformMatrixValid(false)
{
}

namespace
{
// Whether the link names the transform, without loading anything: a resolved link holds its address,
// an unresolved one its instance ID.
bool LinkNames(const ImmediatePtr<Transform>& link, const Transform& transform)
{
    if (link.IsResolved())
        return link.GetRawWord() == reinterpret_cast<uintptr_t>(&transform);
    return link.GetInstanceID() == transform.GetInstanceID();
}

// The live transform a link names, without loading anything.
Transform* LiveTransform(const ImmediatePtr<Transform>& link)
{
    if (link.IsResolved())
        return link.GetPtr();
    return dynamic_pptr_cast<Transform*>(Object::IDToPointer(link.GetInstanceID()));
}
} // namespace

// However the transform goes (destroyed, unloaded, in any order), no live transform keeps naming it:
// its children become roots and its parent no longer lists it. Links are followed only to objects
// that are alive, so nothing is loaded on the way out.
Transform::~Transform()
{
    for (const ImmediatePtr<Transform>& childPtr : m_Children)
    {
        Transform* child = LiveTransform(childPtr);
        if (child != nullptr && LinkNames(child->m_Father, *this))
        {
            child->m_Father = nullptr;
            child->m_CachedTransformMatrixValid = false;
        }
    }
    if (Transform* father = LiveTransform(m_Father))
    {
        TransformComList& siblings = father->m_Children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [this](const ImmediatePtr<Transform>& sibling)
                                      { return LinkNames(sibling, *this); }),
                       siblings.end());
    }
}

// ---- lifecycle ------------------------------------------------------------------------------------

void Transform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetCacheDirty();
    // Loaded from a file (modes 1 and 3): the pose is the saved one and nobody needs telling yet.
    if ((mode & kDidLoadFromDisk) == 0)
    {
        SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
        RecalculateTransformType();
    }
}

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
    // No message, but a matrix cached for the old pose must not survive the reset.
    SetCacheDirty();
}

void Transform::CheckConsistency()
{
    Super::CheckConsistency();

    for (int i = 0; i < 4; ++i)
        MakeValidFloat(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        MakeValidFloat(m_LocalPosition[i]);
        MakeValidFloat(m_LocalScale[i]);
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    RecalculateTransformType();

    // A father chain that comes back to this transform would make every walk up or down endless.
    if (IsInParentLoop())
    {
        ErrorStringObject("CheckConsistency: Transform is its own ancestor; it becomes a root",
                          GetInstanceID());
        // The old father may not be repaired yet: it must not list this transform meanwhile, or a walk
        // down from here would come back.
        RemoveFromParent();
        m_Father = nullptr;
    }
    if (Transform* father = GetParent())
    {
        if (father->Find(this) == father->end())
            father->m_Children.push_back(ImmediatePtr<Transform>(this));
    }

    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i];
        if (child == nullptr)
        {
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else if (child->GetParent() != this)
        {
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else if (std::find(m_Children.begin(), m_Children.begin() + static_cast<std::ptrdiff_t>(i),
                           m_Children[i]) != m_Children.begin() + static_cast<std::ptrdiff_t>(i))
        {
            // A second entry would outlive the child, which leaves the list once.
            ErrorStringObject("CheckConsistency: Transform child is listed twice", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

bool Transform::IsInParentLoop()
{
    // The chain may loop above this transform without passing it: remember what was seen.
    std::vector<const Transform*> seen;
    for (Transform* father = GetParent(); father != nullptr; father = father->GetParent())
    {
        if (father == this)
            return true;
        if (std::find(seen.begin(), seen.end(), father) != seen.end())
            return false;
        seen.push_back(father);
    }
    return false;
}

UInt32 Transform::CalculateSupportedMessages()
{
    Quelt::GameObject* owner = GetGameObjectPtr();
    if (owner != nullptr && owner->WillHandleMessage(kTransformChanged))
        return Quelt::kSupportsTransformChanged;
    return 0;
}

// ---- local pose -------------------------------------------------------------------------------------

void Transform::RecalculateTransformType()
{
    m_InternalTransformType = CalculateTransformType(m_LocalScale);
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    SetLocalRotation(NormalizeSafe(rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateTransformType();
    SendTransformChanged(kPositionChanged | kRotationChanged | kScaleChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotationSafe(EulerToQuaternion(degrees * kEulerDegreesToRadians));
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::RotateAroundLocal(const Vector3f& axis, float radians)
{
    m_LocalRotation = Normalize(AxisAngleToQuaternion(axis, radians) * m_LocalRotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::RotateAroundLocalSafe(const Vector3f& axis, float radians)
{
    if (SqrMagnitude(axis) > Vector3f::epsilon)
        RotateAroundLocal(Normalize(axis), radians);
}

// ---- hierarchy ----------------------------------------------------------------------------------------

Transform::iterator Transform::Find(const Transform* child)
{
    for (iterator it = m_Children.begin(); it != m_Children.end(); ++it)
    {
        if (it->GetPtr() == child)
            return it;
    }
    return m_Children.end();
}

bool Transform::SetParent(Transform* newFather, int options)
{
    for (const Transform* ancestor = newFather; ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (ancestor == this)
            return false;
    }

    // The world pose before the change.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    GetPositionAndRotation(worldPosition, worldRotation);
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    if (Transform* oldFather = GetParent())
    {
        iterator found = oldFather->Find(this);
        if (found != oldFather->end())
            oldFather->m_Children.erase(found);
    }
    if (newFather != nullptr)
        newFather->m_Children.push_back(ImmediatePtr<Transform>(this));
    m_Father = newFather;

    if (options & kWorldPositionStays)
    {
        SetRotationSafe(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        SendTransformChanged(kParentChanged);
    }
    else
        SendTransformChanged(kParentChanged | kScaleChanged | kRotationChanged | kPositionChanged);

    SetCacheDirty();
    return true;
}

void Transform::RemoveFromParent()
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    TransformComList& siblings = father->m_Children;
    if (!siblings.empty() && siblings.back().GetPtr() == this)
    {
        siblings.pop_back();
        return;
    }
    iterator found = father->Find(this);
    if (found != father->end())
        siblings.erase(found);
}

Transform& Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* father = root->GetParent())
        root = father;
    return *root;
}

int GetTransformDepth(const Transform& transform)
{
    int depth = 0;
    for (const Transform* father = transform.GetParent(); father != nullptr; father = father->GetParent())
        ++depth;
    return depth;
}

bool IsChildOrSameTransform(const Transform& transform, const Transform& candidate)
{
    for (const Transform* current = &transform; current != nullptr; current = current->GetParent())
    {
        if (current == &candidate)
            return true;
    }
    return false;
}

// ---- notification -------------------------------------------------------------------------------------

void Transform::SendTransformChanged(int mask)
{
    m_CachedTransformMatrixValid = false;
    if (Quelt::GameObject* owner = GetGameObjectPtr())
    {
        if (owner->GetSupportedMessages() & Quelt::kSupportsTransformChanged)
            owner->SendMessage(kTransformChanged, mask, kMessagePlainValue);
    }
    // By index: a handler may change the children list while the walk runs.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->SendTransformChanged(mask | kPositionChanged);
    }
}

void Transform::SetCacheDirty()
{
    m_CachedTransformMatrixValid = false;
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->SetCacheDirty();
    }
}

void Transform::BroadcastMessageAny(const MessageIdentifier& message, MessageData& data)
{
    if (Quelt::GameObject* owner = GetGameObjectPtr())
        owner->SendMessageAny(message, data);
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        if (Transform* child = m_Children[i])
            child->BroadcastMessageAny(message, data);
    }
}

// ---- path lookup ----------------------------------------------------------------------------------------

namespace
{
// Matches the first component of `path` against the game object's name and looks the rest up below
// its transform. Only active transforms are answered.
Transform* MatchGameObjectPath(Quelt::GameObject& gameObject, const char* path, bool rooted)
{
    const char* name = gameObject.GetName();
    const size_t nameLength = std::strlen(name);
    if (std::strncmp(path, name, nameLength) != 0)
        return nullptr;
    const char* rest = path + nameLength;
    if (*rest == '/')
        ++rest;
    else if (*rest != '\0')
        return nullptr; // the name is only a prefix of the path's first component

    Transform* transform = gameObject.QueryComponent<Transform>();
    if (transform == nullptr)
        return nullptr;
    if (rooted && transform->GetParent() != nullptr)
        return nullptr;

    if (*rest == '\0')
        return transform->IsActive() ? transform : nullptr;
    Transform* found = FindRelativeTransformWithPath(*transform, rest);
    return found != nullptr && found->IsActive() ? found : nullptr;
}

Transform* MatchActiveList(Quelt::GameObjectManager::GameObjectList& list, const char* path, bool rooted)
{
    for (ListNode<Quelt::GameObject>& node : list)
    {
        if (Transform* found = MatchGameObjectPath(*node, path, rooted))
            return found;
    }
    return nullptr;
}
} // namespace

Transform* FindActiveTransformWithPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    bool rooted = false;
    if (*path == '/')
    {
        rooted = true;
        ++path;
    }
    if (*path == '\0')
        return nullptr;

    Quelt::GameObjectManager& manager = Quelt::GetGameObjectManager();
    if (Transform* found = MatchActiveList(manager.m_TaggedNodes, path, rooted))
        return found;
    return MatchActiveList(manager.m_ActiveNodes, path, rooted);
}

Transform* FindRelativeTransformWithPath(Transform& transform, const char* path)
{
    PathNestingScope nesting;
    if (s_PathLookupNesting > kMaxPathNesting || path == nullptr)
        return nullptr;

    if (path[0] == '/')
        return FindActiveTransformWithPath(path);

    if (path[0] == '.' && path[1] == '.')
    {
        if (path[2] == '/')
        {
            Transform* father = transform.GetParent();
            return father != nullptr ? FindRelativeTransformWithPath(*father, path + 3) : nullptr;
        }
        if (path[2] == '\0')
            return transform.GetParent();
        // Any other third character: ".." begins an ordinary name.
    }

    const char* slash = std::strchr(path, '/');
    const size_t componentLength = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChildrenInternal()[i];
        if (child == nullptr)
            continue;
        const char* name = child->GetName();
        if (std::strlen(name) != componentLength || std::memcmp(name, path, componentLength) != 0)
            continue;
        // The first child of that name decides, even when the deeper lookup fails.
        if (slash == nullptr)
            return child;
        return FindRelativeTransformWithPath(*child, slash + 1);
    }
    return nullptr;
}
