// Native bodies of the wheel collider's internal calls (WheelCollider.bindings). The curve and the
// spring cross whole; a wheel hit is written field by field at the offsets the runtime reports, its
// collider through the write barrier (a wrapper lookup can start a collection that moves objects).
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

#include <cstring>

// Carries wheel collider state between script calls and the engine. Friction curves are converted
// member by member and suspension springs move as three floats, while a ground hit is queried from
// the engine and then copied into the script's record at offsets looked up by field name. Those
// offsets sit in one static cache tied to the class they came from, so the hit query fetches the
// layout before it writes anything.
struct ScriptWheelFrictionCurve
{
    float extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness;
};
// Compares sizes only: two swapped floats would still pass, so a change to either struct's member
// order has to be carried into both converters below.
static_assert(sizeof(ScriptWheelFrictionCurve) == sizeof(WheelFrictionCurve));
struct ScriptWheelHit; // opaque: written through the runtime's field offsets

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
struct WheelHitLayout
{
    MonoClass* klass = nullptr;
    // -1 marks a field without a known offset, and a value aimed at it is dropped. Offset 0 is
    // valid, so tests must use >= 0.
    int point = -1, normal = -1, forwardDir = -1, sidewaysDir = -1, force = -1, forwardSlip = -1,
        sidewaysSlip = -1, collider = -1;
};

int WheelHitFieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = klass ? mono_class_get_field_from_name(klass, name) : nullptr;
    // The runtime counts the object header into a value type's field offsets, but the record
    // passed in has no header. With a 16-byte header, a reported 28 becomes 12.
    return field ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject)) : -1;
}

const WheelHitLayout& WheelHitFields()
{
    static WheelHitLayout s_Layout;
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* raycastHit = manager ? manager->GetCommonClasses().raycastHit : nullptr;
    MonoClass* klass = raycastHit
                           ? mono_class_from_name(mono_class_get_image(raycastHit), "QueltEngine", "WheelHit")
                           : nullptr;
    // Offsets hold for one class only, so a different class pointer refills them all. If the class
    // can no longer be found, klass is null and the offsets return to -1 instead of keeping old
    // values.
    if (s_Layout.klass != klass)
    {
        s_Layout.klass = klass;
        s_Layout.point = WheelHitFieldOffset(klass, "m_Point");
        s_Layout.normal = WheelHitFieldOffset(klass, "m_Normal");
        s_Layout.forwardDir = WheelHitFieldOffset(klass, "m_ForwardDir");
        s_Layout.sidewaysDir = WheelHitFieldOffset(klass, "m_SidewaysDir");
        s_Layout.force = WheelHitFieldOffset(klass, "m_Force");
        s_Layout.forwardSlip = WheelHitFieldOffset(klass, "m_ForwardSlip");
        s_Layout.sidewaysSlip = WheelHitFieldOffset(klass, "m_SidewaysSlip");
        s_Layout.collider = WheelHitFieldOffset(klass, "m_Collider");
    }
    return s_Layout;
}

template <class T> void WriteWheelHitValue(void* record, int offset, const T& value)
{
    // Copies sizeof(T) bytes, so T must be as large as the script field: a larger one would
    // overrun its neighbour.
    if (offset >= 0)
        std::memcpy(static_cast<char*>(record) + offset, &value, sizeof(T));
}

WheelFrictionCurve ToEngineCurve(const ScriptWheelFrictionCurve& value)
{
    // The braces fill members by position, so this order must follow the engine struct's.
    return WheelFrictionCurve{value.extremumSlip, value.extremumValue, value.asymptoteSlip,
                              value.asymptoteValue, value.stiffness};
}

ScriptWheelFrictionCurve ToScriptCurve(const WheelFrictionCurve& value)
{
    return ScriptWheelFrictionCurve{value.extremumSlip, value.extremumValue, value.asymptoteSlip,
                                    value.asymptoteValue, value.stiffness};
}
} // namespace

MonoBoolean WheelCollider_CUSTOM_GetGroundHit(Reference<WheelCollider> self, ScriptWheelHit& hit)
{
    WheelHit engineHit;
    // Without ground contact the record is left untouched, and the caller sees whatever it held
    // before.
    if (!self.GetReference().GetGroundHit(engineHit))
        return false;
    const WheelHitLayout& layout = WheelHitFields();
    // The wrapper first: looking it up may run a collection, and the record lives on the caller's stack.
    MonoObject* collider = ObjectToMonoObject(engineHit.collider);
    void* record = &hit;
    WriteWheelHitValue(record, layout.point, engineHit.point);
    WriteWheelHitValue(record, layout.normal, engineHit.normal);
    WriteWheelHitValue(record, layout.forwardDir, engineHit.forwardDir);
    WriteWheelHitValue(record, layout.sidewaysDir, engineHit.sidewaysDir);
    WriteWheelHitValue(record, layout.force, engineHit.force);
    WriteWheelHitValue(record, layout.forwardSlip, engineHit.forwardSlip);
    WriteWheelHitValue(record, layout.sidewaysSlip, engineHit.sidewaysSlip);
    // Checked here because this store bypasses WriteWheelHitValue: an offset of -1 would land one
    // byte before the record.
    if (layout.collider >= 0)
        mono_gc_wbarrier_generic_store(static_cast<char*>(record) + layout.collider, collider);
    return true;
}

void WheelCollider_GetForwardFriction(Reference<WheelCollider> self, ScriptWheelFrictionCurve& value)
{
    value = ToScriptCurve(self.GetReference().GetForwardFriction());
}

void WheelCollider_SetForwardFriction(Reference<WheelCollider> self, ScriptWheelFrictionCurve& value)
{
    self.GetReference().SetForwardFriction(ToEngineCurve(value));
}

void WheelCollider_GetSidewaysFriction(Reference<WheelCollider> self, ScriptWheelFrictionCurve& value)
{
    value = ToScriptCurve(self.GetReference().GetSidewaysFriction());
}

void WheelCollider_SetSidewaysFriction(Reference<WheelCollider> self, ScriptWheelFrictionCurve& value)
{
    self.GetReference().SetSidewaysFriction(ToEngineCurve(value));
}

void WheelCollider_GetSuspensionSpring(Reference<WheelCollider> self, ScriptJointSpring& value)
{
    // The record is the joints' (three floats, declared with their bindings).
    const Quelt::JointSpring& spring = self.GetReference().GetSuspensionSpring();
    // The record is addressed by index: 0 is spring, 1 damper, 2 target position. The setter reads
    // the same order, so change both together.
    float* fields = reinterpret_cast<float*>(&value);
    fields[0] = spring.spring;
    fields[1] = spring.damper;
    fields[2] = spring.targetPosition;
}

void WheelCollider_SetSuspensionSpring(Reference<WheelCollider> self, ScriptJointSpring& value)
{
    const float* fields = reinterpret_cast<const float*>(&value);
    Quelt::JointSpring spring;
    spring.spring = fields[0];
    spring.damper = fields[1];
    spring.targetPosition = fields[2];
    self.GetReference().SetSuspensionSpring(spring);
}
