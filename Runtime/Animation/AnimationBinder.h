// Runtime/Animation/AnimationBinder.h
// Resolves the symbolic targets of clip curves (a transform path below the animated root, a component
// class, a script, a property name) into addresses to write and a bind type saying how. Transform
// channels are known by name, material properties are parsed into a shader property, a component and
// a material slot, and every other property is found through the target's type description, so any
// float or boolean field of any component or script can be animated. One process-wide binder caches a
// type description per class (never per script class).
//
// Script targets: the address lies inside the managed instance, which stays put because script
// instances are pinned by their wrappers' handles; bindings are rebuilt when their targets go away.
// Unbindable curves are not errors: nothing is logged, they are dropped. Main thread only.
#pragma once
#include "Runtime/Serialize/TypeTree.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class Object;
class Transform;
class MonoScript;

// Bind types (low four bits of the bind word). Material types also carry the shader property index
// in bits 4-23 and a component number in bits 28-31.
enum AnimationBindType
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindFloatToBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialTextureScaleOffset = 9
};

struct CurveID
{
    std::string path;
    int classID = 0;
    std::string attribute;
    MonoScript* script = nullptr;
    unsigned hash = 0;

    bool operator==(const CurveID& other) const
    {
        return hash == other.hash && classID == other.classID && script == other.script &&
               path == other.path && attribute == other.attribute;
    }
};

struct CurveIDHasher
{
    size_t operator()(const CurveID& id) const { return id.hash; }
};

// CurveID to dense bound-curve index.
typedef std::unordered_map<CurveID, int, CurveIDHasher> CurveIDLookup;

struct BoundCurve
{
    void* targetPtr = nullptr;
    unsigned targetType = kUnbound;
    unsigned stateMask = 0;
    Object* targetObject = nullptr;
};

struct BoundMaterial
{
    int materialIndex = 0;
    Object* renderer = nullptr;
};

// The ELF string hash over signed bytes.
unsigned HashCString(const char* text);
// hash(path) ^ hash(attribute) ^ classID; 0 and 1 become 2.
unsigned CalculateCurveHash(const std::string& path, const std::string& attribute, int classID);

class AnimationBinder
{
public:
    typedef std::vector<BoundCurve> BoundCurves;
    typedef std::vector<BoundMaterial> BoundMaterials;
    typedef std::vector<Transform*> AffectedRoots;

    ~AnimationBinder();

    // Binds every CurveID of `lookup` below `root`; unbindable IDs are erased and the rest renumbered
    // densely. Outputs the bound curves, the distinct material targets, the topmost animated
    // transforms and the animated transform channels (1 position, 2 rotation, 8 scale).
    void BindCurves(CurveIDLookup& lookup, Transform& root, BoundCurves& curves, BoundMaterials& materials,
                    AffectedRoots& roots, int& transformMask);
    // One curve; material targets keep the renderer's slot in targetPtr.
    bool BindCurve(const CurveID& id, BoundCurve& bound, Transform& root);
    bool CalculateTargetPtr(int classID, Object* target, const std::string& attribute, void*& ptr,
                            unsigned& type);

    static bool IsAnimatableProperty(const TypeTree* node, bool isScript, Object* target);
    static unsigned GetAnimatableBindType(const TypeTree& node);

private:
    Object* FindTarget(const CurveID& id, Transform& root, Transform*& transform);
    std::map<int, TypeTree*> m_TypeTreeCache;
};

AnimationBinder& GetAnimationBinder();

void ClearTransformTemporaryFlag(Transform& transform);
void CalculateTransformRoots(Transform& transform, AnimationBinder::AffectedRoots& roots);

// Bind words of material properties.
inline unsigned BindTypeOf(unsigned word)
{
    return word & 0xF;
}
inline int MaterialPropertyOf(unsigned word)
{
    return static_cast<int>((word >> 4) & 0xFFFFF);
}
inline int MaterialComponentOf(unsigned word)
{
    return static_cast<int>(word >> 28);
}
