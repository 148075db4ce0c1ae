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
    Vector3f position;
    Vector3f velocity;
    float size;
    float energy;
    ColorRGBAf color;
    float rotation;        // degrees
    float angularVelocity; // degrees per second
};
static_assert(sizeof(MonoInternalEmitParticleArguments) == 56);

namespace
{
MonoClass* CommonClass(MonoClass* CommonMonoClasses::*member)
{
    MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}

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

void ParticleEmitter_SetMinSize(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MinSize = value;
}

float ParticleEmitter_GetMaxSize(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_MaxSize;
}

void ParticleEmitter_SetMaxSize(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MaxSize = value;
}

float ParticleEmitter_GetMinEnergy(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_MinEnergy;
}

void ParticleEmitter_SetMinEnergy(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MinEnergy = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_GetMaxEnergy(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_MaxEnergy;
}

void ParticleEmitter_SetMaxEnergy(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MaxEnergy = value < 0.0f ? 0.0f : value;
}

float ParticleEmitter_GetMinEmission(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_MinEmission;
}

void ParticleEmitter_SetMinEmission(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MinEmission = value;
}

float ParticleEmitter_GetMaxEmission(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_MaxEmission;
}

void ParticleEmitter_SetMaxEmission(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_MaxEmission = value;
}

float ParticleEmitter_GetEmitterVelocityScale(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_EmitterVelocityScale;
}

void ParticleEmitter_SetEmitterVelocityScale(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_EmitterVelocityScale = value;
}

float ParticleEmitter_GetAngularVelocity(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_AngularVelocity;
}

void ParticleEmitter_SetAngularVelocity(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_AngularVelocity = value;
}

float ParticleEmitter_GetRndAngularVelocity(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_RndAngularVelocity;
}

void ParticleEmitter_SetRndAngularVelocity(Reference<ParticleEmitter> self, float value)
{
    self.GetReference().m_RndAngularVelocity = value < 0.0f ? 0.0f : value;
}

void ParticleEmitter_GetWorldVelocity(Reference<ParticleEmitter> self, Vector3f& value)
{
    value = self.GetReference().m_WorldVelocity;
}

void ParticleEmitter_SetWorldVelocity(Reference<ParticleEmitter> self, Vector3f& value)
{
    self.GetReference().m_WorldVelocity = value;
}

void ParticleEmitter_GetLocalVelocity(Reference<ParticleEmitter> self, Vector3f& value)
{
    value = self.GetReference().m_LocalVelocity;
}

void ParticleEmitter_SetLocalVelocity(Reference<ParticleEmitter> self, Vector3f& value)
{
    self.GetReference().m_LocalVelocity = value;
}

void ParticleEmitter_GetRndVelocity(Reference<ParticleEmitter> self, Vector3f& value)
{
    value = self.GetReference().m_RndVelocity;
}

void ParticleEmitter_SetRndVelocity(Reference<ParticleEmitter> self, Vector3f& value)
{
    self.GetReference().m_RndVelocity = value;
}

MonoBoolean ParticleEmitter_GetEnabled(Reference<ParticleEmitter> self)
{
    return self.GetReference().GetEnabled();
}

void ParticleEmitter_SetEnabled(Reference<ParticleEmitter> self, MonoBoolean value)
{
    self.GetReference().SetEnabled(value != 0);
}

MonoBoolean ParticleEmitter_IsEmitting(Reference<ParticleEmitter> self)
{
    return self.GetReference().IsEmitting();
}

void ParticleEmitter_SetEmit(Reference<ParticleEmitter> self, MonoBoolean value)
{
    self.GetReference().SetEmit(value != 0);
}

MonoBoolean ParticleEmitter_GetUseWorldSpace(Reference<ParticleEmitter> self)
{
    return self.GetReference().GetUseWorldSpace();
}

void ParticleEmitter_SetUseWorldSpace(Reference<ParticleEmitter> self, MonoBoolean value)
{
    self.GetReference().SetUseWorldSpace(value != 0);
}

MonoBoolean ParticleEmitter_GetRndRotation(Reference<ParticleEmitter> self)
{
    return self.GetReference().m_RndRotation;
}

void ParticleEmitter_SetRndRotation(Reference<ParticleEmitter> self, MonoBoolean value)
{
    self.GetReference().m_RndRotation = value != 0;
}

MonoArray* ParticleEmitter_Get_Custom_PropParticles(Reference<ParticleEmitter> self)
{
    ParticleEmitter& emitter = self.GetReference();
    const int count = emitter.GetParticleCount();
    MonoArray* array = mono_array_new(mono_domain_get(), CommonClass(&CommonMonoClasses::particle), count);
    if (count > 0)
        emitter.ReadParticles(ArrayElements<SimpleParticle>(array), 0, count);
    return array;
}

void ParticleEmitter_Set_Custom_PropParticles(Reference<ParticleEmitter> self, MonoArray* value)
{
    ParticleEmitter& emitter = self.GetReference();
    emitter.WriteParticles(ArrayElements<SimpleParticle>(value), mono_array_length_safe(value));
}

SInt32 ParticleEmitter_GetParticleCount(Reference<ParticleEmitter> self)
{
    return self.GetReference().GetParticleCount();
}

void ParticleEmitter_ClearParticles(Reference<ParticleEmitter> self)
{
    self.GetReference().ClearParticles();
}

void ParticleEmitter_CUSTOM_Emit2(Reference<ParticleEmitter> self, SInt32 count)
{
    ParticleEmitter& emitter = self.GetReference();
    emitter.ResetEmitterPos();
    // A negative count emits nothing (taken as unsigned it would ask for billions).
    if (count > 0)
        emitter.Emit(static_cast<unsigned>(count), 0.0f);
}

void ParticleEmitter_CUSTOM_Emit3(Reference<ParticleEmitter> self, MonoInternalEmitParticleArguments& args)
{
    ParticleEmitter& emitter = self.GetReference();
    emitter.Emit(args.position, args.velocity, args.size, args.energy, ColorRGBA32(args.color), args.rotation,
                 args.angularVelocity);
}

void ParticleEmitter_CUSTOM_Simulate(Reference<ParticleEmitter> self, float deltaTime)
{
    self.GetReference().UpdateParticleSystem(deltaTime);
}

// ---- ParticleAnimator ----------------------------------------------------------------------------------

void ParticleAnimator_GetWorldRotationAxis(Reference<ParticleAnimator> self, Vector3f& value)
{
    value = self.GetReference().m_WorldRotationAxis;
}

void ParticleAnimator_SetWorldRotationAxis(Reference<ParticleAnimator> self, Vector3f& value)
{
    self.GetReference().m_WorldRotationAxis = value;
}

void ParticleAnimator_GetLocalRotationAxis(Reference<ParticleAnimator> self, Vector3f& value)
{
    value = self.GetReference().m_LocalRotationAxis;
}

void ParticleAnimator_SetLocalRotationAxis(Reference<ParticleAnimator> self, Vector3f& value)
{
    self.GetReference().m_LocalRotationAxis = value;
}

void ParticleAnimator_GetRndForce(Reference<ParticleAnimator> self, Vector3f& value)
{
    value = self.GetReference().m_RndForce;
}

void ParticleAnimator_SetRndForce(Reference<ParticleAnimator> self, Vector3f& value)
{
    self.GetReference().m_RndForce = value;
}

void ParticleAnimator_GetForce(Reference<ParticleAnimator> self, Vector3f& value)
{
    value = self.GetReference().m_Force;
}

void ParticleAnimator_SetForce(Reference<ParticleAnimator> self, Vector3f& value)
{
    self.GetReference().m_Force = value;
}

MonoBoolean ParticleAnimator_GetDoesAnimateColor(Reference<ParticleAnimator> self)
{
    return self.GetReference().m_DoesAnimateColor;
}

void ParticleAnimator_SetDoesAnimateColor(Reference<ParticleAnimator> self, MonoBoolean value)
{
    self.GetReference().m_DoesAnimateColor = value != 0;
}

float ParticleAnimator_GetSizeGrow(Reference<ParticleAnimator> self)
{
    return self.GetReference().m_SizeGrow;
}

void ParticleAnimator_SetSizeGrow(Reference<ParticleAnimator> self, float value)
{
    self.GetReference().m_SizeGrow = value;
}

float ParticleAnimator_GetDamping(Reference<ParticleAnimator> self)
{
    return self.GetReference().m_Damping;
}

void ParticleAnimator_SetDamping(Reference<ParticleAnimator> self, float value)
{
    self.GetReference().m_Damping = value;
}

MonoBoolean ParticleAnimator_GetAutodestruct(Reference<ParticleAnimator> self)
{
    return self.GetReference().GetAutodestruct();
}

void ParticleAnimator_SetAutodestruct(Reference<ParticleAnimator> self, MonoBoolean value)
{
    self.GetReference().SetAutodestruct(value != 0);
}

MonoArray* ParticleAnimator_Get_Custom_PropColorAnimation(Reference<ParticleAnimator> self)
{
    ColorRGBAf colors[5];
    self.GetReference().GetColorAnimation(colors);
    return CreateStructArray(colors, 5, CommonClass(&CommonMonoClasses::color));
}

void ParticleAnimator_Set_Custom_PropColorAnimation(Reference<ParticleAnimator> self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullExceptionObject(nullptr);
    if (mono_array_length(value) != 5)
        RaiseMonoException(" Array needs to contain exactly 5 Colors for colorAnimation.");
    self.GetReference().SetColorAnimation(ArrayElements<ColorRGBAf>(value));
}

// ---- ParticleRenderer ----------------------------------------------------------------------------------

SInt32 ParticleRenderer_GetRenderMode(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_StretchParticles;
}

void ParticleRenderer_SetRenderMode(Reference<ParticleRenderer> self, SInt32 value)
{
    self.GetReference().m_StretchParticles = value;
}

float ParticleRenderer_GetLengthScale(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_LengthScale;
}

void ParticleRenderer_SetLengthScale(Reference<ParticleRenderer> self, float value)
{
    self.GetReference().m_LengthScale = value;
}

float ParticleRenderer_GetVelocityScale(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_VelocityScale;
}

void ParticleRenderer_SetVelocityScale(Reference<ParticleRenderer> self, float value)
{
    self.GetReference().m_VelocityScale = value;
}

float ParticleRenderer_GetCameraVelocityScale(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_CameraVelocityScale;
}

void ParticleRenderer_SetCameraVelocityScale(Reference<ParticleRenderer> self, float value)
{
    self.GetReference().m_CameraVelocityScale = value;
}

float ParticleRenderer_GetMaxParticleSize(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_MaxParticleSize;
}

void ParticleRenderer_SetMaxParticleSize(Reference<ParticleRenderer> self, float value)
{
    self.GetReference().m_MaxParticleSize = value;
}

SInt32 ParticleRenderer_GetUVAnimationXTile(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_UVAnimation.xTile;
}

void ParticleRenderer_SetUVAnimationXTile(Reference<ParticleRenderer> self, SInt32 value)
{
    self.GetReference().m_UVAnimation.xTile = value;
}

SInt32 ParticleRenderer_GetUVAnimationYTile(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_UVAnimation.yTile;
}

void ParticleRenderer_SetUVAnimationYTile(Reference<ParticleRenderer> self, SInt32 value)
{
    self.GetReference().m_UVAnimation.yTile = value;
}

float ParticleRenderer_GetUVAnimationCycles(Reference<ParticleRenderer> self)
{
    return self.GetReference().m_UVAnimation.cycles;
}

void ParticleRenderer_SetUVAnimationCycles(Reference<ParticleRenderer> self, float value)
{
    self.GetReference().m_UVAnimation.cycles = value;
}

MonoArray* ParticleRenderer_Get_Custom_PropUvTiles(Reference<ParticleRenderer> self)
{
    const std::vector<Rectf>& frames = self.GetReference().GetUVFrames();
    return CreateStructArray(frames.empty() ? nullptr : frames.data(), static_cast<int>(frames.size()),
                             CommonClass(&CommonMonoClasses::rect));
}

void ParticleRenderer_Set_Custom_PropUvTiles(Reference<ParticleRenderer> self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullExceptionObject(nullptr);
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
