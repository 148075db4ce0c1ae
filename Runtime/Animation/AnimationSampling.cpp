// Runtime/Animation/AnimationSampling.cpp
// The animation component's update and sampling (Animation.h): each update's walk over the states and
// the cross-fades queued behind them, then the sample: the clips' curves bound to their targets
// (rebuilt when dirty), the states weighed by layer and weight per property, the values mixed and
// written, the additive states added on top; and a clip sampled onto a hierarchy without a component.
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationWalk.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A state must weigh more than this to count. SetupUnstoppedState relies on the value: it gives a
// stopped state 0.0001001, just enough to pass IsSampled once more.
constexpr float kWeightEpsilon = 0.0001f;
// Equals the number of bits in BoundCurve::stateMask, where each active state owns one bit. With
// more sampled blend states than this, RebuildBoundStateMask gives up and BlendGeneric runs
// instead.
constexpr int kMaxOptimizedStates = 32;

bool IsSampled(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kWeightEpsilon;
}

// Turns a sum near zero into a factor of 0 rather than a huge or infinite one, so a property
// without contributors ends with all its weights at 0.
float InverseWeight(float x)
{
    return x > kWeightEpsilon ? 1.0f / x : 0.0f;
}

// Higher layer first; equal layers by name, the greater first.
bool GreaterLayer(const AnimationState* a, const AnimationState* b)
{
    // CalculateWeights hands out weight from the front of the list, so the higher layers have to
    // come first.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    // The name fixes the order inside a layer. Quaternion blending takes its sign from the states
    // summed before, so the order of equal layers can affect the result.
    return a->GetName() > b->GetName();
}
} // namespace

// Writes into the renderer's own copy of the material in `slot`; nothing when the renderer has no such
// slot.
void WriteMaterialProperty(Object* target, int slot, unsigned bindWord, float value)
{
    // The cast gives null for a target of another class, and the slot is checked against the
    // current material count, because the count may have changed since the curve was bound.
    Renderer* renderer = dynamic_pptr_cast<Renderer*>(target);
    if (renderer == nullptr || slot < 0 || slot >= renderer->GetMaterialCount())
        return;
    Quelt::Material* material = renderer->GetAndAssignInstantiatedMaterial(slot, false);
    if (material == nullptr)
        return;
    const Vorlex::FastPropertyName property(MaterialPropertyOf(bindWord));
    // The bind word carries both the kind of value and, for colours and scale/offset, the
    // component to write. One curve thus drives one component, and a kind not listed writes
    // nothing.
    switch (BindTypeOf(bindWord))
    {
    case kBindMaterialFloat:
        material->SetFloat(property, value);
        break;
    case kBindMaterialColor:
        material->SetColorIndexed(property, MaterialComponentOf(bindWord), value);
        break;
    case kBindMaterialTextureRotation:
        material->SetTextureRotation(property, value);
        break;
    case kBindMaterialTextureScaleOffset:
        material->SetTextureScaleAndOffsetIndexed(property, MaterialComponentOf(bindWord), value);
        break;
    default:
        break;
    }
}

namespace
{
// Puts off AwakeFromLoad until the writes move on to another object, so a run of curves on one
// target costs one call. Writes to A, A, B wake A when B arrives; B is woken by the closing call
// with null. Without that closing call the last target would not be told of its new values.
void AwakeWritten(Object*& lastWritten, Object* next)
{
    if (lastWritten != nullptr && lastWritten != next)
        lastWritten->AwakeFromLoad(kDefaultAwakeFromLoad);
    lastWritten = next;
}
} // namespace

// ---- update and sampling ------------------------------------------------------------------------

void Animation::Sample()
{
    bool any = false;
    for (AnimationState* state : m_AnimationStates)
    {
        // The states' dirty bits are gathered in the component and cleared in the state. If no
        // state is sampled now, they wait in m_DirtyMask for the next SampleInternal.
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        any = any || IsSampled(*state);
    }
    if (any)
        SampleInternal();
}

void Animation::UpdateAnimation(double globalTime)
{
    // Event handlers may destroy this component, its game object or a clip: that waits for the walk's end.
    AnimationWalkScope walk;
    // Runs before the loop below, so the states advance with whatever times and speeds the syncing
    // leaves them.
    for (int layer : m_SyncLayers)
        SyncLayerTime(layer);

    bool needsSampling = false;
    std::vector<AnimationState*> justStopped;
    // Counts nested walks, as an event handler can start another update of this component.
    // Discarded states are freed when the outermost walk ends, so the pointers held by outer walks
    // stay valid until then.
    ++m_UpdateWalkDepth;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        // True here means that a fade-out ended and stopped the state during this update. Such a
        // state is remembered for one last sample, unless it is about to be discarded.
        if (state->GetEnabled() && state->UpdateAnimationState(globalTime, *this) && !state->ShouldCleanup())
            justStopped.push_back(state);
        // A handler may have removed states: find this one again.
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
        {
            auto at = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
            if (at == m_AnimationStates.end())
            {
                // The handler removed the state while it was being updated, so it must not reach
                // the final sample. The index stays put, since the removal has already moved the
                // list.
                justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state),
                                  justStopped.end());
                continue;
            }
            // Removing earlier states shifted this one down. Going on from its new index keeps the
            // walk from skipping its successor.
            i = static_cast<size_t>(at - m_AnimationStates.begin());
        }
        if (IsSampled(*state))
            needsSampling = true;
        // Collected after the update, so that changes made to this state by its own event handlers
        // take effect in this frame's sample.
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->ShouldCleanup())
        {
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state), justStopped.end());
            // The next state moves into slot i, so the index is not advanced. Setting bit 2 brings
            // a sort, which also zeroes the active count and so has the curve masks rebuilt
            // without the discarded state.
            DiscardState(i);
            m_DirtyMask |= 2;
            continue;
        }
        ++i;
    }
    --m_UpdateWalkDepth;
    // A handler may have removed a state that stopped earlier in this walk: it is neither sampled nor
    // touched once it is freed.
    justStopped.erase(std::remove_if(justStopped.begin(), justStopped.end(),
                                     [this](AnimationState* state) {
                                         return std::find(m_DiscardedStates.begin(), m_DiscardedStates.end(),
                                                          state) != m_DiscardedStates.end();
                                     }),
                      justStopped.end());
    if (m_UpdateWalkDepth == 0)
        DestroyDiscardedStates();

    // An entry that stops everything waits until nothing plays; another waits for its own layer
    // alone. Entries are tested one by one after the earlier ones have started, so a started fade
    // can hold back those behind it.
    for (auto it = m_Queued.begin(); it != m_Queued.end();)
    {
        const bool due = it->mode == kPlayStopAll ? !IsPlaying() : !IsPlayingLayer(it->state->GetLayer());
        if (!due)
        {
            ++it;
            continue;
        }
        // The fields are copied out first because the erase destroys the entry, and the entry
        // leaves the queue before CrossFade changes the playing states.
        AnimationState* clone = it->state;
        const float fade = it->fadeTime;
        const PlayMode mode = it->mode;
        it = m_Queued.erase(it);
        CrossFade(*clone, fade, mode, false);
        needsSampling = true;
    }

    if (!justStopped.empty())
    {
        // Shows the pose at which these states stopped, which the frame would otherwise miss. Each
        // gets its stop time back and a weight of 0.0001001. If one is alone on a property,
        // normalising raises that to 1 and the end pose is written in full; beside a state of
        // weight 1 its share is about 0.0001. The cleanup after the sample must follow, or the
        // states would stay enabled.
        for (AnimationState* state : justStopped)
            state->SetupUnstoppedState();
        SampleInternal();
        for (AnimationState* state : justStopped)
            state->CleanupUnstoppedState();
    }
    else if (needsSampling)
        SampleInternal();
}

// Bit 1 asks for new bindings and bit 2 for a new order. Both are settled before the masks are
// built, since a mask's bits stand for positions in the sorted list and its curves for indexes
// into m_BoundCurves. The additive pass comes after blending because it reads the blended values
// back from the targets.
void Animation::SampleInternal()
{
    if ((m_DirtyMask & 1) != 0)
        RebuildStateForEverything();
    if ((m_DirtyMask & 2) != 0)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    // False means too many states for the masks. With true and no active state, no blending is
    // done and the targets keep their values for the additive pass.
    if (!RebuildBoundStateMask())
        BlendGeneric();
    else if (m_ActiveAnimationStatesSize > 0)
        BlendOptimized();
    BlendAdditive();
    SendTransformChangedToCachedTransform();
}

void Animation::SortAnimationStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), GreaterLayer);
    m_DirtyMask &= ~2;
    // A count of 0 no longer matches the list of sampled states, which makes RebuildBoundStateMask
    // assign the mask bits again in the new order.
    m_ActiveAnimationStatesSize = 0;
}

void Animation::RegisterDestroyObservers(bool add)
{
    NotificationManager* notifications = GetNotificationManagerPtr();
    if (notifications == nullptr)
        return;
    if (!add)
    {
        // Removes this component's registrations for all targets at once, so the list of observed
        // targets is emptied with them.
        notifications->RemoveObserver(kDestroyedComponentNotification, this);
        m_ObservedTargets.clear();
        return;
    }
    // Several curves can share a target, such as the position and rotation of one transform. The
    // search registers each target once, so its destruction gives one callback.
    for (const BoundCurve& bound : m_BoundCurves)
        if (bound.targetObject != nullptr && std::find(m_ObservedTargets.begin(), m_ObservedTargets.end(),
                                                       bound.targetObject) == m_ObservedTargets.end())
        {
            m_ObservedTargets.push_back(bound.targetObject);
            notifications->AddObserver(kDestroyedComponentNotification, &DidDestroyObjectNotification, this,
                                       bound.targetObject);
        }
}

// The user data is the component that registered itself above. One destroyed target drops all the
// bindings, because they hold raw pointers into their targets; the next sample binds again what is
// left.
void Animation::DidDestroyObjectNotification(Object*, void* userData)
{
    static_cast<Animation*>(userData)->CleanupBoundCurves();
}

namespace
{
CurveID MakeCurveID(const std::string& path, int classID, const std::string& attribute, MonoScript* script,
                    unsigned& cachedHash)
{
    // 0 means not computed yet. The result goes back through the reference into the clip's curve,
    // so later rebuilds skip the hashing.
    if (cachedHash == 0)
        cachedHash = CalculateCurveHash(path, attribute, classID);
    CurveID id;
    id.path = path;
    id.classID = classID;
    id.attribute = attribute;
    id.script = script;
    id.hash = cachedHash;
    return id;
}

template <class Curves>
void InsertCurveIDs(CurveIDLookup& lookup, Curves& curves, int classID, const char* attribute)
{
    // The size before the insertion becomes the index of a new ID, while emplace leaves a known ID
    // as it is. If two clips turn the same transform, both use index 0 and the next new property
    // gets 1, so the indexes run without gaps.
    for (auto& c : curves)
        lookup.emplace(MakeCurveID(c.path, classID, attribute, nullptr, c.hash),
                       static_cast<int>(lookup.size()));
}
} // namespace

// Gives each distinct animated property of all the clips one index, binds those properties below
// this object's transform, then fills for each state an array with one curve pointer per index. A
// null entry means that the state does not drive that property. The blend passes rely on these
// arrays being as long as m_BoundCurves.
void Animation::RebuildStateForEverything()
{
    CurveIDLookup lookup;
    // Room for many properties up front, which avoids repeated rehashing while the curves are
    // added.
    lookup.reserve(1024);
    Transform* transform = QueryComponent<Transform>();
    // The old observers go before the bindings they were made for; new ones are added once binding
    // is done.
    if (!m_BoundCurves.empty())
        RegisterDestroyObservers(false);
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_CachedTransforms.clear();
    m_CachedTransformMask = 0;
    // Without a transform nothing can be bound. The states still get arrays below, of length zero
    // to match the empty m_BoundCurves.
    if (transform != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            InsertCurveIDs(lookup, clip->GetRotationCurves(), ClassID(Transform), "m_LocalRotation");
            InsertCurveIDs(lookup, clip->GetPositionCurves(), ClassID(Transform), "m_LocalPosition");
            InsertCurveIDs(lookup, clip->GetScaleCurves(), ClassID(Transform), "m_LocalScale");
            for (AnimationClip::FloatCurve& c : clip->GetFloatCurves())
                lookup.emplace(MakeCurveID(c.path, c.classID, c.attribute, c.script, c.hash),
                               static_cast<int>(lookup.size()));
        }
        // The bound curves have to be placed at the indexes stored in the lookup, because the
        // assignment below uses those numbers directly.
        GetAnimationBinder().BindCurves(lookup, *transform, m_BoundCurves, m_BoundMaterials,
                                        m_CachedTransforms, m_CachedTransformMask);
        RegisterDestroyObservers(true);
    }

    for (AnimationState* state : m_AnimationStates)
    {
        // A clone that already has an array is left to the last loop, which points it at its
        // source's new one. A clone without an array gets its own here, and the last loop frees it
        // again if the source is found.
        if (state->IsClone() && state->HasCurves())
            continue;
        state->AllocateCurves(m_BoundCurves.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || transform == nullptr)
            continue;
        AnimationState::Curves& curves = state->GetCurves();
        auto assign = [&](const std::string& path, int classID, const char* attribute, MonoScript* script,
                          unsigned hash, const void* curve, int keyCount)
        {
            // A curve with fewer than two keys is treated as absent and its entry stays null.
            // BlendAdditive depends on this when it reads key 0 without a check.
            if (keyCount < 2)
                return;
            const CurveID id = MakeCurveID(path, classID, attribute, script, hash);
            auto found = lookup.find(id);
            if (found == lookup.end())
                return;
            const BoundCurve& bound = m_BoundCurves[static_cast<size_t>(found->second)];
            const unsigned type = BindTypeOf(bound.targetType);
            // Mixing transforms limit transform curves alone; float and material curves pass
            // whatever the state's mixing list holds. The type test also makes the cast of the
            // target valid.
            if ((type == kBindTransformRotation || type == kBindTransformPosition ||
                 type == kBindTransformScale) &&
                !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            // Points into the clip's own curve and copies nothing, so a changed clip must mark its
            // states dirty, as DidModifyAnimationClip does. The curve type is lost here and
            // recovered later from the bind type.
            curves[static_cast<size_t>(found->second)] = curve;
        };
        for (auto& c : clip->GetRotationCurves())
            assign(c.path, ClassID(Transform), "m_LocalRotation", nullptr, c.hash, &c.curve,
                   c.curve.GetKeyCount());
        for (auto& c : clip->GetPositionCurves())
            assign(c.path, ClassID(Transform), "m_LocalPosition", nullptr, c.hash, &c.curve,
                   c.curve.GetKeyCount());
        for (auto& c : clip->GetScaleCurves())
            assign(c.path, ClassID(Transform), "m_LocalScale", nullptr, c.hash, &c.curve,
                   c.curve.GetKeyCount());
        for (auto& c : clip->GetFloatCurves())
            assign(c.path, c.classID, c.attribute.c_str(), c.script, c.hash, &c.curve, c.curve.GetKeyCount());
    }
    // Clones share the array of the state they were cloned from, which was just rebuilt.
    for (AnimationState* state : m_AnimationStates)
        if (state->IsClone())
            for (AnimationState* source : m_AnimationStates)
                if (!source->IsClone() && source->GetName() == state->GetParentName())
                {
                    // The source keeps ownership of the array, and the clone just refers to it
                    // until the next rebuild.
                    state->SetClonedCurves(*source);
                    break;
                }
    // Curve indexes may have changed, so masks made for the old ones must not be reused.
    m_ActiveAnimationStatesSize = 0;
    m_DirtyMask &= ~1;
}

// Drops the pointers into the targets and asks for a rebuild. The cached transforms stay listed,
// but SampleInternal does not reach them before the rebuild has replaced them.
void Animation::CleanupBoundCurves()
{
    if (m_BoundCurves.empty())
        return;
    RegisterDestroyObservers(false);
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_DirtyMask |= 1;
}

void Animation::SendTransformChangedToCachedTransform()
{
    const int mask = m_CachedTransformMask | (m_AnimatePhysics ? 16 : 0);
    // Each cached transform gets the same mask, which covers all the bound transform properties
    // and not just the ones that this transform had written.
    for (Transform* transform : m_CachedTransforms)
        transform->SendTransformChanged(mask);
}

// ---- blending -----------------------------------------------------------------------------------

namespace
{
// The weight of each of `count` states for one property (contributing states flagged), grouped by
// layer: higher layers take weight first, lower ones share what is left; normalised to sum 1.
// Work arrays on the stack up to the optimized blend's state count (every frame of that blend), on the
// heap beyond it.
void CalculateWeights(AnimationState* const* states, int count, const bool* contributes, float* out)
{
    // One more than the number of states, so there is a slot for group 0 even when the count is
    // zero.
    const size_t slots = static_cast<size_t>(count) + 1;
    float localSums[kMaxOptimizedStates + 1], localFactors[kMaxOptimizedStates + 1];
    int localGroups[kMaxOptimizedStates + 1];
    std::vector<float> heapSums, heapFactors;
    std::vector<int> heapGroups;
    float* groupSums = localSums;
    float* factors = localFactors;
    int* groups = localGroups;
    if (count > kMaxOptimizedStates)
    {
        heapSums.resize(slots);
        heapFactors.resize(slots);
        heapGroups.resize(slots);
        groupSums = heapSums.data();
        factors = heapFactors.data();
        groups = heapGroups.data();
    }
    std::fill(groups, groups + count, 0);
    int group = 0;
    groupSums[0] = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (!contributes[i])
            continue;
        if (i > 0 && states[i]->GetLayer() != states[i - 1]->GetLayer())
        {
            ++group;
            groupSums[group] = 0.0f;
        }
        groups[i] = group;
        groupSums[group] += states[i]->GetWeight();
    }
    const int groupCount = group + 1;
    float remaining = 1.0f;
    for (int g = 0; g < groupCount; ++g)
    {
        // A group that sums to more than 1 is scaled down to its share, while a smaller sum leaves
        // the rest to the groups after it. With 0.25 on the upper layer and 1 on the lower, the
        // factors are 1 and 0.75 and the weights 0.25 and 0.75. An upper sum of 2 gets factor 0.5
        // and leaves nothing below.
        factors[g] = remaining * InverseWeight(std::max(groupSums[g], 1.0f));
        remaining = std::max(remaining - remaining * groupSums[g], 0.0f);
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        out[i] = contributes[i] ? states[i]->GetWeight() * factors[groups[i]] : 0.0f;
        total += out[i];
    }
    // Stretches the weights to a sum of 1, so a state of weight 0.4 that is alone on a property
    // still writes its full value.
    const float inverse = InverseWeight(total);
    for (int i = 0; i < count; ++i)
        out[i] *= inverse;
}
} // namespace

bool Animation::RebuildBoundStateMask()
{
    int count = 0;
    bool changed = false;
    const size_t n = m_AnimationStates.size();
    for (size_t i = 0; i < n; ++i)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!IsSampled(*state) || state->GetBlendMode() != kBlendModeBlend)
            continue;
        // A further state would have no bit left in the mask, so the caller must take the generic
        // path.
        if (count == kMaxOptimizedStates)
            return false;
        if (m_ActiveAnimationStates[count] != state)
            changed = true;
        m_ActiveAnimationStates[count++] = state;
    }
    // The walk over all curves is skipped while the same states stay active in the same order. A
    // rebuild or a sort forces it by zeroing the stored count.
    if (count == m_ActiveAnimationStatesSize && !changed)
        return true;
    m_ActiveAnimationStatesSize = count;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        unsigned mask = 0;
        // Bit s stands for the active state at position s. A property driven by states 0 and 2
        // gets mask 5.
        for (int s = 0; s < count; ++s)
            if (m_ActiveAnimationStates[s]->GetCurves()[c] != nullptr)
                mask |= 1u << s;
        m_BoundCurves[c].stateMask = mask;
    }
    return true;
}

// Mixes one property from the given states and writes it straight into the target. The weights
// must sum to 1, and a state without a curve at this index must have weight 0, since a positive
// weight is taken to mean that the curve pointer is valid.
void Animation::WriteBlended(BoundCurve& bound, const float* weights, AnimationState* const* states,
                             int count, size_t curveIndex, Object*& lastWritten)
{
    const unsigned type = BindTypeOf(bound.targetType);
    if (type == kBindTransformRotation)
    {
#if defined(__SSE2__)
        // Scalars, each held in a register by an empty assembly statement: vectorized, the curve's value
        // (returned in two registers) was stored and read back as one vector, which stalled on every
        // curve. The same operations as the portable form below, in the same order.
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
        for (int s = 0; s < count; ++s)
        {
            if (weights[s] <= 0.0f)
                continue;
            const auto* curve = static_cast<const AnimationCurveQuat*>(states[s]->GetCurves()[curveIndex]);
            const Quaternionf q = curve->EvaluateClamp(states[s]->GetWrappedTime());
            float qx = q.x, qy = q.y, qz = q.z, qw = q.w;
            asm("" : "+x"(qx), "+x"(qy), "+x"(qz), "+x"(qw));
            // A quaternion and its negative are the same rotation, so one that points away from
            // the sum is added negated. Half of (0,0,0,1) and half of (0,0,0,-1) would cancel to
            // zero; with the sign turned they give (0,0,0,1). The sum is normalised afterwards
            // because mixing shortens it.
            const float weight = qx * x + qy * y + qz * z + qw * w < 0.0f ? -weights[s] : weights[s];
            x += weight * qx;
            y += weight * qy;
            z += weight * qz;
            w += weight * qw;
        }
#else
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
        for (int s = 0; s < count; ++s)
        {
            // Skips states that may have no curve for this property. The steps have to stay equal
            // to those of the SSE2 branch, or the two builds would pose differently.
            if (weights[s] <= 0.0f)
                continue;
            const auto* curve = static_cast<const AnimationCurveQuat*>(states[s]->GetCurves()[curveIndex]);
            const Quaternionf q = curve->EvaluateClamp(states[s]->GetWrappedTime());
            const float weight = q.x * x + q.y * y + q.z * z + q.w * w < 0.0f ? -weights[s] : weights[s];
            x += weight * q.x;
            y += weight * q.y;
            z += weight * q.z;
            w += weight * q.w;
        }
#endif
        *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(Quaternionf(x, y, z, w));
    }
    else if (type == kBindTransformPosition || type == kBindTransformScale)
    {
        Vector3f sum(0, 0, 0);
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0.0f)
                sum += weights[s] * static_cast<const AnimationCurveVec3*>(states[s]->GetCurves()[curveIndex])
                                        ->EvaluateClamp(states[s]->GetWrappedTime());
        *static_cast<Vector3f*>(bound.targetPtr) = sum;
        // The scale was written through a raw pointer, so the transform has to work out its type
        // again from the new values.
        if (type == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
    }
    else if (type == kBindFloat || type == kBindFloatToBool)
    {
        float sum = 0.0f;
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0.0f)
                sum += weights[s] * static_cast<const AnimationCurve*>(states[s]->GetCurves()[curveIndex])
                                        ->EvaluateClamp(states[s]->GetWrappedTime());
        // Wakes the previous target if this curve belongs to another one. The current target is
        // woken later, after its remaining neighbouring curves are written.
        AwakeWritten(lastWritten, bound.targetObject);
        // A flag counts as set as soon as the mix leaves the band from -0.001 to 0.001. A state
        // that switches it on with a share of 0.01 already turns it on.
        if (type == kBindFloat)
            *static_cast<float*>(bound.targetPtr) = sum;
        else
            *static_cast<UInt8*>(bound.targetPtr) = (sum > 0.001f || sum < -0.001f) ? 1 : 0;
    }
    else if (type >= kBindMaterialFloat && type <= kBindMaterialTextureScaleOffset)
    {
        float sum = 0.0f;
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0.0f)
                sum += weights[s] * static_cast<const AnimationCurve*>(states[s]->GetCurves()[curveIndex])
                                        ->EvaluateClamp(states[s]->GetWrappedTime());
        // For materials the pointer field holds an index into m_BoundMaterials, not an address,
        // and must not be dereferenced. An index outside the list writes nothing.
        const size_t material = static_cast<size_t>(reinterpret_cast<intptr_t>(bound.targetPtr));
        if (material < m_BoundMaterials.size())
            WriteMaterialProperty(m_BoundMaterials[material].renderer,
                                  m_BoundMaterials[material].materialIndex, bound.targetType, sum);
    }
}

void Animation::BlendOptimized()
{
    const int count = m_ActiveAnimationStatesSize;
    float weights[kMaxOptimizedStates] = {};
    bool contributes[kMaxOptimizedStates];
    unsigned previousMask = 0;
    bool haveWeights = false;
    Object* lastWritten = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const unsigned mask = bound.stateMask;
        // No active state drives this property, so its target keeps the value it has.
        if (mask == 0)
            continue;
        // The weights depend on the mask and on state weights that stay fixed during the pass, so
        // neighbouring curves with equal masks share one calculation. This is the saving over
        // BlendGeneric.
        if (!haveWeights || mask != previousMask)
        {
            for (int s = 0; s < count; ++s)
                contributes[s] = (mask & (1u << s)) != 0;
            CalculateWeights(m_ActiveAnimationStates, count, contributes, weights);
            previousMask = mask;
            haveWeights = true;
        }
        WriteBlended(bound, weights, m_ActiveAnimationStates, count, c, lastWritten);
    }
    AwakeWritten(lastWritten, nullptr);
}

// The path for more sampled blend states than a mask can hold. It looks at the whole state list
// for each curve and computes the weights anew each time, so it needs no masks but costs more.
void Animation::BlendGeneric()
{
    const int count = static_cast<int>(m_AnimationStates.size());
    std::vector<float> weights(static_cast<size_t>(count), 0.0f);
    // A plain array, because std::vector<bool> packs its values into bits and cannot provide the
    // bool pointer that CalculateWeights takes.
    std::unique_ptr<bool[]> contributes(new bool[static_cast<size_t>(count)]);
    Object* lastWritten = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        for (int s = 0; s < count; ++s)
        {
            AnimationState* state = m_AnimationStates[static_cast<size_t>(s)];
            contributes[s] = IsSampled(*state) && state->GetBlendMode() == kBlendModeBlend &&
                             state->GetCurves()[c] != nullptr;
        }
        CalculateWeights(m_AnimationStates.data(), count, contributes.get(), weights.data());
        bool any = false;
        for (int s = 0; s < count; ++s)
        {
            // Shares this small are dropped, which also spares evaluating their curves.
            if (weights[static_cast<size_t>(s)] <= kWeightEpsilon)
                weights[static_cast<size_t>(s)] = 0.0f;
            any = any || weights[static_cast<size_t>(s)] > 0.0f;
        }
        // Without a contributor the sum would be zero, and writing it would overwrite the target's
        // present value.
        if (any)
            WriteBlended(m_BoundCurves[c], weights.data(), m_AnimationStates.data(), count, c, lastWritten);
    }
    AwakeWritten(lastWritten, nullptr);
}

// Adds to each transform property how far a clip has moved from its first key. Layers and
// normalising play no part: each additive state adds its own offset in list order. Float and
// material properties are not changed by additive states.
void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetBlendMode() == kBlendModeAdditive && IsSampled(*state))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const unsigned type = BindTypeOf(bound.targetType);
        if (type == kBindTransformRotation)
        {
            Quaternionf result = *static_cast<Quaternionf*>(bound.targetPtr);
            bool wrote = false;
            for (AnimationState* state : additive)
            {
                const auto* curve = static_cast<const AnimationCurveQuat*>(state->GetCurves()[c]);
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // The rotation from the first key to the current time. Key 0 exists because curves
                // with fewer than two keys were left out of the array.
                const Quaternionf delta =
                    Inverse(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                // The weight takes a part of the offset, from none at 0 to all of it at 1, and the
                // product applies it on top of what the earlier states gave.
                result = result * Lerp(Quaternionf::identity(), delta, w);
                wrote = true;
            }
            if (wrote)
                *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(result);
        }
        else if (type == kBindTransformPosition || type == kBindTransformScale)
        {
            Vector3f result = *static_cast<Vector3f*>(bound.targetPtr);
            bool wrote = false;
            for (AnimationState* state : additive)
            {
                const auto* curve = static_cast<const AnimationCurveVec3*>(state->GetCurves()[c]);
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // With a first key of (0,1,0), a current value of (0,3,0) and weight 0.5, this
                // adds (0,1,0).
                result += w * (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value);
                wrote = true;
            }
            if (wrote)
            {
                *static_cast<Vector3f*>(bound.targetPtr) = result;
                if (type == kBindTransformScale)
                    static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
            }
        }
    }
}

// ---- sampling a clip without a component --------------------------------------------------------

namespace
{
// Binds and writes each curve on the spot without keeping the binding, so it needs no component or
// observers but repeats the lookup on each call. Curves with one key or none are skipped, as they
// are for a component.
template <class Curves, class Write>
void SampleTransformCurves(Curves& curves, const char* attribute, Transform& root, Write write)
{
    for (auto& c : curves)
    {
        if (c.curve.GetKeyCount() <= 1)
            continue;
        BoundCurve bound;
        if (GetAnimationBinder().BindCurve(
                MakeCurveID(c.path, ClassID(Transform), attribute, nullptr, c.hash), bound, root))
        {
            // The value has to be in place before AwakeFromLoad, which lets the target react to
            // it.
            write(bound, c.curve);
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    }
}
} // namespace

void SampleAnimation(Quelt::GameObject& gameObject, AnimationClip& clip, float time,
                     AnimationWrapMode wrapMode)
{
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    // Wrapped once against the clip's range, so all curves are read at the same moment.
    const float t = WrapTime(time, clip.GetRange(), wrapMode);
    SampleTransformCurves(clip.GetRotationCurves(), "m_LocalRotation", *root,
                          [t](BoundCurve& bound, const AnimationCurveQuat& curve) {
                              *static_cast<Quaternionf*>(bound.targetPtr) =
                                  NormalizeSafe(curve.EvaluateClamp(t));
                          });
    SampleTransformCurves(clip.GetPositionCurves(), "m_LocalPosition", *root,
                          [t](BoundCurve& bound, const AnimationCurveVec3& curve)
                          { *static_cast<Vector3f*>(bound.targetPtr) = curve.EvaluateClamp(t); });
    SampleTransformCurves(clip.GetScaleCurves(), "m_LocalScale", *root,
                          [t](BoundCurve& bound, const AnimationCurveVec3& curve)
                          {
                              *static_cast<Vector3f*>(bound.targetPtr) = curve.EvaluateClamp(t);
                              // Done inside the write, and thus before the target's AwakeFromLoad.
                              static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
                          });
    for (AnimationClip::FloatCurve& c : clip.GetFloatCurves())
    {
        if (c.curve.GetKeyCount() <= 1)
            continue;
        BoundCurve bound;
        if (!GetAnimationBinder().BindCurve(MakeCurveID(c.path, c.classID, c.attribute, c.script, c.hash),
                                            bound, *root))
            continue;
        const float value = c.curve.EvaluateClamp(t);
        const unsigned type = BindTypeOf(bound.targetType);
        // Plain fields are written through the pointer and their owner is woken. For a material
        // this single binding gives the renderer as target and the slot number in the pointer
        // field, unlike WriteBlended, where that field is an index into m_BoundMaterials.
        if (type == kBindFloat || type == kBindFloatToBool)
        {
            if (type == kBindFloat)
                *static_cast<float*>(bound.targetPtr) = value;
            else
                *static_cast<UInt8*>(bound.targetPtr) = (value > 0.001f || value < -0.001f) ? 1 : 0;
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
        else if (type >= kBindMaterialFloat && type <= kBindMaterialTextureScaleOffset)
            WriteMaterialProperty(bound.targetObject,
                                  static_cast<int>(reinterpret_cast<intptr_t>(bound.targetPtr)),
                                  bound.targetType, value);
    }
}
