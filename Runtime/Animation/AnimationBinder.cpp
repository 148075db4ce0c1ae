// Runtime/Animation/AnimationBinder.cpp
#include "Runtime/Animation/AnimationBinder.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Parses a material attribute into a slot and a packed bind word. "[2]._Color.g" gives slot 2,
// property _Color and component 1; without a bracket the slot is 0, and without a dot after the
// property name the curve drives a plain float.
bool MaterialTarget(const std::string& attribute, void*& ptr, unsigned& type)
{
    std::string property = attribute;
    int slot = 0;
    if (!attribute.empty() && attribute[0] == '[')
    {
        // The first dot ends the slot prefix, so a bracketed attribute without one names no
        // property and fails, leaving ptr and type as they were.
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        slot = std::atoi(attribute.c_str() + 1);
        property = attribute.substr(dot + 1);
    }
    unsigned bind = kBindMaterialFloat;
    int component = 0;
    std::string name = property;
    const size_t dot = property.find('.');
    if (dot != std::string::npos)
    {
        name = property.substr(0, dot);
        // Only the first letter after the dot picks the kind of binding, so x and r, y and g, z
        // and b, w and a are interchangeable names for components 0 to 3.
        const char letter = dot + 1 < property.size() ? property[dot + 1] : '\0';
        const bool more = dot + 2 < property.size();
        const char last = attribute.back();
        switch (letter)
        {
        case 'x':
            bind = kBindMaterialColor;
            break;
        case 'r':
            // A lone r is the red channel; r followed by more text is taken as a texture rotation,
            // which keeps component 0.
            bind = more ? kBindMaterialTextureRotation : kBindMaterialColor;
            break;
        case 'y':
        case 'g':
            bind = kBindMaterialColor;
            component = 1;
            break;
        case 'z':
        case 'b':
            bind = kBindMaterialColor;
            component = 2;
            break;
        case 'w':
        case 'a':
            bind = kBindMaterialColor;
            component = 3;
            break;
        case 's':
            bind = kBindMaterialTextureScaleOffset;
            // Scale and offset share one four-component value: scale in 0 and 1, offset in 2 and
            // 3. "_MainTex.offset.y" starts with o and ends in y, so it gets component 3.
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            bind = kBindMaterialTextureScaleOffset;
            component = last == 'x' ? 2 : 3;
            break;
        default:
            ptr = nullptr;
            type = 0;
            return false;
        }
    }
    const Vorlex::FastPropertyName shaderProperty(name.c_str());
    // For materials ptr carries the slot number cast to a pointer, not an address, so it must
    // never be dereferenced.
    ptr = reinterpret_cast<void*>(static_cast<intptr_t>(slot));
    // Bits 0-3 hold the bind type, bits 4-23 the property index and the bits from 28 up the
    // component. Index 5 with component 1 gives 0x10000050 plus the bind type.
    type = (static_cast<unsigned>(shaderProperty.index & 0xFFFFF) << 4) |
           (static_cast<unsigned>(component) << 28) | bind;
    return true;
}

// Any non-zero flag marks a transform as animated for CalculateTransformRoots;
// ClearTransformTemporaryFlag resets it.
void MarkAnimated(Transform& transform)
{
    transform.SetTemporaryFlags(1);
}
} // namespace

// Shifts the hash by four bits per character and folds the top four bits back in, so the result
// stays below 2^28. "ab" gives 97 * 16 + 98 = 1650. Characters are read as signed, so bytes from
// 0x80 up add a negative number; changing that would change the hashes of non-ASCII names.
unsigned HashCString(const char* text)
{
    unsigned h = 0;
    for (const signed char* p = reinterpret_cast<const signed char*>(text); *p != 0; ++p)
    {
        h = (h << 4) + static_cast<unsigned>(static_cast<int>(*p));
        const unsigned g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

unsigned CalculateCurveHash(const std::string& path, const std::string& attribute, int classID)
{
    unsigned hash =
        HashCString(path.c_str()) ^ HashCString(attribute.c_str()) ^ static_cast<unsigned>(classID);
    // Results 0 and 1 are moved to 2, so callers never receive either value as a curve hash.
    if (hash == 0 || hash == 1)
        hash = 2;
    return hash;
}

AnimationBinder::~AnimationBinder()
{
    // The cache owns its trees. Script trees are never put in it and are freed by
    // CalculateTargetPtr itself.
    for (auto& entry : m_TypeTreeCache)
        delete entry.second;
}

AnimationBinder& GetAnimationBinder()
{
    static AnimationBinder s_Binder;
    return s_Binder;
}

unsigned AnimationBinder::GetAnimatableBindType(const TypeTree& node)
{
    if (node.m_Type == "float")
        return kBindFloat;
    if (node.m_Type == "bool")
        return kBindFloatToBool;
    // A UInt8 counts as a bool only when its meta flag says so; plain bytes, integers and other
    // types stay unbound.
    if (node.m_Type == "UInt8" && (node.m_MetaFlag & kBooleanValueFlag) != 0)
        return kBindFloatToBool;
    return kUnbound;
}

// Decides whether a found node leads to writable memory. A script needs a live instance, and its
// field may lie either inside that instance or at an offset in the native object; other classes
// need an offset.
bool AnimationBinder::IsAnimatableProperty(const TypeTree* node, bool isScript, Object* target)
{
    if (node == nullptr)
        return false;
    if (isScript)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(target);
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            return false;
        if (behaviour->InstanceContains(node->m_DirectPtr))
            return true;
        return node->m_ByteOffset != -1;
    }
    return node->m_ByteOffset != -1;
}

// Resolves an attribute to a write address and bind type. Transforms and materials take direct
// routes; everything else, including other Transform attributes, is looked up in the type tree.
bool AnimationBinder::CalculateTargetPtr(int classID, Object* target, const std::string& attribute,
                                         void*& ptr, unsigned& type)
{
    if (target == nullptr)
        return false;
    if (classID == ClassID(Transform))
    {
        Transform& transform = *static_cast<Transform*>(target);
        if (attribute == "m_LocalPosition")
        {
            ptr = &transform.GetLocalPositionRef();
            type = kBindTransformPosition;
            return true;
        }
        if (attribute == "m_LocalScale")
        {
            ptr = &transform.GetLocalScaleRef();
            type = kBindTransformScale;
            return true;
        }
        if (attribute == "m_LocalRotation")
        {
            ptr = &transform.GetLocalRotationRef();
            type = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == ClassID(Material))
        return MaterialTarget(attribute, ptr, type);

    const bool isScript = classID == ClassID(MonoBehaviour);
    TypeTree* tree = nullptr;
    std::unique_ptr<TypeTree> scriptTree;
    auto cached = m_TypeTreeCache.find(classID);
    // Offsets hold for every object of a built-in class, so one tree per class ID is enough. All
    // scripts share one class ID but differ in fields, and their nodes point into a particular
    // instance, so their tree is made anew each call.
    if (!isScript && cached != m_TypeTreeCache.end())
        tree = cached->second;
    else
    {
        TypeTree* made = new TypeTree();
        GenerateTypeTree(*target, *made);
        if (isScript)
            scriptTree.reset(made);
        else
            m_TypeTreeCache[classID] = made;
        tree = made;
    }
    ptr = nullptr;
    type = kUnbound;
    const TypeTree* node = FindAttributeInTypeTree(*tree, attribute.c_str());
    if (IsAnimatableProperty(node, isScript, target))
    {
        type = GetAnimatableBindType(*node);
        // The offset wins when there is one. The direct pointer is reached only for scripts, so a
        // cached tree never hands out an address belonging to the object it was built from.
        if (type != kUnbound)
            ptr = node->m_ByteOffset != -1 ? reinterpret_cast<char*>(target) + node->m_ByteOffset
                                           : node->m_DirectPtr;
    }
    return type != kUnbound;
}

// Finds the object a curve drives, and reports the transform on the path even when the component
// is absent. An empty path means the root itself.
Object* AnimationBinder::FindTarget(const CurveID& id, Transform& root, Transform*& transform)
{
    transform = id.path.empty() ? &root : FindRelativeTransformWithPath(root, id.path.c_str());
    if (transform == nullptr)
        return nullptr;
    Quelt::GameObject* gameObject = transform->GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // Materials are not components, so their curves resolve to the renderer that holds them.
    const int classID = id.classID == ClassID(Material) ? ClassID(Renderer) : id.classID;
    if (classID == ClassID(Transform))
        return transform;
    if (classID == ClassID(MonoBehaviour))
        return GetComponentWithScript(*gameObject, classID, reinterpret_cast<Object*>(id.script));
    return gameObject->QueryComponentImplementation(classID);
}

// Binds a single curve without touching any lookup, and leaves bound unchanged on failure. For a
// material curve targetPtr stays the slot number, unlike in BindCurves, where it becomes an index
// into materials.
bool AnimationBinder::BindCurve(const CurveID& id, BoundCurve& bound, Transform& root)
{
    Transform* transform = nullptr;
    Object* target = FindTarget(id, root, transform);
    void* ptr = nullptr;
    unsigned type = kUnbound;
    if (target == nullptr || !CalculateTargetPtr(id.classID, target, id.attribute, ptr, type))
        return false;
    bound.targetPtr = ptr;
    bound.targetType = type;
    bound.targetObject = target;
    return true;
}

// Binds every curve in the lookup, whose values index curves and must be below the lookup's size.
// Curves without a target are dropped from both containers, so callers must not keep old indices
// across this call.
void AnimationBinder::BindCurves(CurveIDLookup& lookup, Transform& root, BoundCurves& curves,
                                 BoundMaterials& materials, AffectedRoots& roots, int& transformMask)
{
    curves.resize(lookup.size());
    roots.clear();
    transformMask = 0;
    // Marks left from an earlier binding would otherwise turn up as animated roots.
    ClearTransformTemporaryFlag(root);
    bool erased = false;
    for (auto it = lookup.begin(); it != lookup.end();)
    {
        BoundCurve& bound = curves[static_cast<size_t>(it->second)];
        // The slot is reset first because resize keeps old entries, and the compaction below
        // recognises dropped curves by kUnbound.
        bound.targetPtr = nullptr;
        bound.targetType = kUnbound;
        const CurveID& id = it->first;
        Transform* transform = nullptr;
        Object* target = FindTarget(id, root, transform);
        void* ptr = nullptr;
        unsigned type = kUnbound;
        if (target == nullptr || !CalculateTargetPtr(id.classID, target, id.attribute, ptr, type))
        {
            it = lookup.erase(it);
            erased = true;
            continue;
        }
        if (id.classID == ClassID(Transform))
        {
            MarkAnimated(*transform);
            // The mask collects position as 1, rotation as 2 and scale as 8, so curves on position
            // and scale give 9.
            if (BeginsWith(id.attribute, "m_LocalRotation"))
                transformMask |= 2;
            if (BeginsWith(id.attribute, "m_LocalPosition"))
                transformMask |= 1;
            if (BeginsWith(id.attribute, "m_LocalScale"))
                transformMask |= 8;
        }
        bound.targetPtr = ptr;
        bound.targetType = type;
        bound.targetObject = target;
        if (BindTypeOf(type) >= kBindMaterialFloat)
        {
            // Curves on the same renderer and slot share one materials entry, and targetPtr is
            // changed from the slot to that entry's index. New pairs go after those already in the
            // list.
            const int slot = static_cast<int>(reinterpret_cast<intptr_t>(ptr));
            size_t index = 0;
            while (index < materials.size() &&
                   !(materials[index].renderer == target && materials[index].materialIndex == slot))
                ++index;
            if (index == materials.size())
                materials.push_back({slot, target});
            bound.targetPtr = reinterpret_cast<void*>(static_cast<intptr_t>(index));
        }
        ++it;
    }
    if (erased)
    {
        if (lookup.empty())
        {
            curves.clear();
            return;
        }
        // Keep the bound curves in order and renumber the lookup to their new places.
        std::vector<int> newIndex(curves.size(), -1);
        BoundCurves kept;
        kept.reserve(lookup.size());
        // With three curves and the middle one dropped, newIndex becomes 0, -1, 1, so the lookup
        // entry that held 2 now holds 1. The -1 is never read, since its entry has already been
        // erased.
        for (size_t i = 0; i < curves.size(); ++i)
            if (curves[i].targetType != kUnbound)
            {
                newIndex[i] = static_cast<int>(kept.size());
                kept.push_back(curves[i]);
            }
        for (auto& entry : lookup)
            entry.second = newIndex[static_cast<size_t>(entry.second)];
        curves.swap(kept);
    }
    CalculateTransformRoots(root, roots);
}

void ClearTransformTemporaryFlag(Transform& transform)
{
    transform.SetTemporaryFlags(0);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        ClearTransformTemporaryFlag(transform.GetChild(i));
}

// Appends the topmost marked transforms and does not look below them, so no root lies under
// another: if a parent and its child are both animated, only the parent is listed.
void CalculateTransformRoots(Transform& transform, AnimationBinder::AffectedRoots& roots)
{
    if (transform.GetTemporaryFlags() != 0)
    {
        roots.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CalculateTransformRoots(transform.GetChild(i), roots);
}
