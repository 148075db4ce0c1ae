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

#define QUELT_EMITTER_FLOAT(NAME, FIELD)                                                                     \
    float ParticleEmitter_Get##NAME(Reference<ParticleEmitter> self)                                         \
    {                                                                                                        \
        return self.GetReference().FIELD;                                                                    \
    }                                                                                                        \
    void ParticleEmitter_Set##NAME(Reference<ParticleEmitter> self, float value)                             \
    {                                                                                                        \
        self.GetReference().FIELD = value;                                                                   \
    }
// Energies and the random spin are never negative; the other settings are stored as given.
#define QUELT_EMITTER_NON_NEGATIVE(NAME, FIELD)                                                              \
    float ParticleEmitter_Get##NAME(Reference<ParticleEmitter> self)                                         \
    {                                                                                                        \
        return self.GetReference().FIELD;                                                                    \
    }                                                                                                        \
    void ParticleEmitter_Set##NAME(Reference<ParticleEmitter> self, float value)                             \
    {                                                                                                        \
        self.GetReference().FIELD = value < 0.0f ? 0.0f : value;                                             \
    }
#define QUELT_EMITTER_VECTOR(NAME, FIELD)                                                                    \
    void ParticleEmitter_Get##NAME(Reference<ParticleEmitter> self, Vector3f& value)                         \
    {                                                                                                        \
        value = self.GetReference().FIELD;                                                                   \
    }                                                                                                        \
    void ParticleEmitter_Set##NAME(Reference<ParticleEmitter> self, Vector3f& value)                         \
    {                                                                                                        \
        self.GetReference().FIELD = value;                                                                   \
    }
QUELT_EMITTER_FLOAT(MinSize, m_MinSize)
QUELT_EMITTER_FLOAT(MaxSize, m_MaxSize)
QUELT_EMITTER_NON_NEGATIVE(MinEnergy, m_MinEnergy)
QUELT_EMITTER_NON_NEGATIVE(MaxEnergy, m_MaxEnergy)
QUELT_EMITTER_FLOAT(MinEmission, m_MinEmission)
QUELT_EMITTER_FLOAT(MaxEmission, m_MaxEmission)
QUELT_EMITTER_FLOAT(EmitterVelocityScale, m_EmitterVelocityScale)
QUELT_EMITTER_FLOAT(AngularVelocity, m_AngularVelocity)
QUELT_EMITTER_NON_NEGATIVE(RndAngularVelocity, m_RndAngularVelocity)
QUELT_EMITTER_VECTOR(WorldVelocity, m_WorldVelocity)
QUELT_EMITTER_VECTOR(LocalVelocity, m_LocalVelocity)
QUELT_EMITTER_VECTOR(RndVelocity, m_RndVelocity)
#undef QUELT_EMITTER_FLOAT
#undef QUELT_EMITTER_NON_NEGATIVE
#undef QUELT_EMITTER_VECTOR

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

#define QUELT_ANIMATOR_VECTOR(NAME, FIELD)                                                                   \
    void ParticleAnimator_Get##NAME(Reference<ParticleAnimator> self, Vector3f& value)                       \
    {                                                                                                        \
        value = self.GetReference().FIELD;                                                                   \
    }                                                                                                        \
    void ParticleAnimator_Set##NAME(Reference<ParticleAnimator> self, Vector3f& value)                       \
    {                                                                                                        \
        self.GetReference().FIELD = value;                                                                   \
    }
QUELT_ANIMATOR_VECTOR(WorldRotationAxis, m_WorldRotationAxis)
QUELT_ANIMATOR_VECTOR(LocalRotationAxis, m_LocalRotationAxis)
QUELT_ANIMATOR_VECTOR(RndForce, m_RndForce)
QUELT_ANIMATOR_VECTOR(Force, m_Force)
#undef QUELT_ANIMATOR_VECTOR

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

#define QUELT_RENDERER_VALUE(TYPE, NAME, FIELD)                                                              \
    TYPE ParticleRenderer_Get##NAME(Reference<ParticleRenderer> self)                                        \
    {                                                                                                        \
        return self.GetReference().FIELD;                                                                    \
    }                                                                                                        \
    void ParticleRenderer_Set##NAME(Reference<ParticleRenderer> self, TYPE value)                            \
    {                                                                                                        \
        self.GetReference().FIELD = value;                                                                   \
    }
QUELT_RENDERER_VALUE(SInt32, RenderMode, m_StretchParticles)
QUELT_RENDERER_VALUE(float, LengthScale, m_LengthScale)
QUELT_RENDERER_VALUE(float, VelocityScale, m_VelocityScale)
QUELT_RENDERER_VALUE(float, CameraVelocityScale, m_CameraVelocityScale)
QUELT_RENDERER_VALUE(float, MaxParticleSize, m_MaxParticleSize)
QUELT_RENDERER_VALUE(SInt32, UVAnimationXTile, m_UVAnimation.xTile)
QUELT_RENDERER_VALUE(SInt32, UVAnimationYTile, m_UVAnimation.yTile)
QUELT_RENDERER_VALUE(float, UVAnimationCycles, m_UVAnimation.cycles)
#undef QUELT_RENDERER_VALUE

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
