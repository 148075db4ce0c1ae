// Native bodies of the legacy particle internal calls (tables: ParticleEmitter, ParticleAnimator,
// ParticleRenderer).
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include <algorithm>

// The record the managed single-particle Emit overloads fill (56 bytes).
struct MonoInternalEmitParticleArguments
{
    // The fields must keep the managed record's order and sizes, because Emit3 receives a
    // reference straight to that record.
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
};
// Position and velocity take 24 bytes, size and energy 8, the four colour floats 16 and the two
// spin values 8, which makes 56. Padding or a changed type stops the build instead of shifting the
// fields.
static_assert(sizeof(MonoInternalEmitParticleArguments) == 56);

namespace
{
// The pointer to member lets a caller name the class it wants without testing for a missing
// manager itself; with no manager the result is null.
MonoClass* CommonClass(MonoClass* CommonMonoClasses::*member)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}

// Gives the address of the first element, or null for a null or empty array. T must match the
// managed element's size and layout, since callers treat the result as a plain T array. The
// pointer leads into the managed object, so it is for immediate use and not for keeping.
template <class T> T* ArrayElements(MonoArray* array)
{
    return array != nullptr && mono_array_length(array) > 0
               ? reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0))
               : nullptr;
}
} // namespace

// ---- ParticleEmitter -----------------------------------------------------------------------------------

// Energies and the random spin are never negative; the other settings are stored as given.
float ParticleEmitter_GetMinSize(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_MinSize;
}

void ParticleEmitter_SetMinEnergy(Reference<ParticleEmitter> self, float value)
{
    // Clamped without a look at the maximum: -2 is stored as 0, and 5 stays 5 even when the
    // maximum is 3.
    self.GetReference().m_MinEnergy = value < 0.0f ? 0.0f : value;
}

void ParticleEmitter_SetMaxEnergy(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MaxEnergy = value < 0.0f ? 0.0f : value;
}

void ParticleEmitter_SetRndAngularVelocity(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_RndAngularVelocity = value < 0.0f ? 0.0f : value;
}

MonoArray* ParticleEmitter_Get_Custom_PropParticles(Reference<ParticleEmitter> self)
{
    ParticleEmitter& emitter = self.GetReference();
    const int count = emitter.GetParticleCount();
    MonoArray* array = mono_array_new(mono_domain_get(), CommonClass(&CommonMonoClasses::particle), count);
    // With no particles the script gets an empty array, not null, and ReadParticles is not handed
    // a null pointer.
    if (count > 0)
        emitter.ReadParticles(ArrayElements<SimpleParticle>(array), 0, count);
    return array;
}

void ParticleEmitter_Set_Custom_PropParticles(Reference<ParticleEmitter> self, MonoArray* value)
{
    ParticleEmitter& emitter = self.GetReference();
    // A null array is not refused here, unlike in the colorAnimation and uvTiles setters: null and
    // empty both arrive with a null element pointer.
    emitter.WriteParticles(ArrayElements<SimpleParticle>(value), mono_array_length_safe(value));
}

void ParticleEmitter_CUSTOM_Emit2(Reference<ParticleEmitter> self, SInt32 count)
{
    ParticleEmitter& emitter = self.GetReference();
    // Runs before the count is tested, so a call with 0 or a negative count still resets the
    // position.
    emitter.ResetEmitterPos();
    // A negative count emits nothing (taken as unsigned it would ask for billions).
    if (count > 0)
        emitter.Emit(static_cast<unsigned>(count), 0.0f);
}

void ParticleEmitter_CUSTOM_Emit3(Reference<ParticleEmitter> self, MonoInternalEmitParticleArguments& args)
{
    ParticleEmitter& emitter = self.GetReference();
    // The float colour is converted to ColorRGBA32 here. ResetEmitterPos is not called on this
    // path, unlike in Emit2.
    emitter.Emit(args.position, args.velocity, args.size, args.energy, ColorRGBA32(args.color), args.rotation,
                 args.angularVelocity);
}

// ---- ParticleAnimator ----------------------------------------------------------------------------------

MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(Reference<ParticleAnimator> self)
{
    ColorRGBAf colors[5];
    self.GetReference().GetColorAnimation(colors);
    return CreateStructArray(colors, 5, CommonClass(&CommonMonoClasses::color));
}

void ParticleAnimator_Set_Custom_PropColorAnimation(Reference<ParticleAnimator> self, MonoArray* value)
{
    // Null is tested first because the length is read from the array itself. Both raises must
    // leave the function, as the lines after them use the array without another test.
    if (value == nullptr)
        RaiseNullExceptionObject(nullptr);
    if (mono_array_length(value) != 5)
        RaiseMonoException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    self.GetReference().SetColorAnimation(ArrayElements<ColorRGBAf>(value));
}

// ---- ParticleRenderer ----------------------------------------------------------------------------------

MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(Reference<ParticleRenderer> self)
{
    const std::vector<Rectf>& frames = self.GetReference().GetUVFrames();
    // The frames stay the renderer's own list and the script gets a separate array, so edits to it
    // take effect only when it is assigned back.
    return CreateStructArray(frames.empty() ? nullptr : frames.data(), static_cast<int>(frames.size()),
                             CommonClass(&CommonMonoClasses::rect));
}

void ParticleRenderer_Set_Custom_PropUvTiles(Reference<ParticleRenderer> self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullExceptionObject(nullptr);
    // An empty array is accepted and hands over a null pointer with length 0; only null raises.
    self.GetReference().SetUVFrames(ArrayElements<Rectf>(value), mono_array_length_safe(value));
}

// The curves have no effect in this player: they read null and ignore what is set; `this` is not resolved.
MonoObject* ParticleRenderer_Get_Custom_PropWidthCurve(Reference<ParticleRenderer>)
{
    return nullptr;
}

void ParticleRenderer_Set_Custom_PropWidthCurve(Reference<ParticleRenderer>, MonoObject*) {}

MonoObject* ParticleRenderer_Get_Custom_PropHeightCurve(Reference<ParticleRenderer>)
{
    return nullptr;
}

void ParticleRenderer_Set_Custom_PropHeightCurve(Reference<ParticleRenderer>, MonoObject*) {}

MonoObject* ParticleRenderer_Get_Custom_PropRotationCurve(Reference<ParticleRenderer>)
{
    return nullptr;
}

void ParticleRenderer_Set_Custom_PropRotationCurve(Reference<ParticleRenderer>, MonoObject*) {}
