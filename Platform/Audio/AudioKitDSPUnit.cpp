// Platform/Audio/AudioKitDSPUnit.cpp
// DSP units: the handle that sits in a group's chain, its parameters and bypass. The processing itself
// is in AudioKitDSP.cpp.
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>
#include <vector>

using Lock = std::lock_guard<std::recursive_mutex>;

// Defaulted here, where the processor's type is complete, so that destroying the unit can also
// destroy the processor it holds.
AudioKitDSP::~AudioKitDSP() = default;

int AudioKitDSP::Release()
{
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        // The guard lives in an inner scope so the lock is released before the delete. Remove
        // takes the same lock again, which works because the mutex is recursive.
        Lock guard(s.lock);
        Remove();
        s.dsps.erase(std::remove(s.dsps.begin(), s.dsps.end(), this), s.dsps.end());
    }
    // By now the unit is out of its chain and the system's list. The mixer holds the lock for a
    // whole block, so no block can still be running this unit. The caller's pointer is dead
    // afterwards.
    delete this;
    return kAudioKitOK;
}

int AudioKitDSP::Remove()
{
    Lock guard(m_System->m_Impl->lock);
    // A unit in no group is left as it is and still reports success, so removing twice is
    // harmless.
    if (m_Group)
    {
        std::vector<AudioKitDSP*>& chain = m_Group->m_DSPs;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
        m_Group = nullptr;
    }
    return kAudioKitOK;
}

int AudioKitDSP::SetParameter(int index, float value)
{
    Lock guard(m_System->m_Impl->lock);
    return m_Processor->SetParameter(index, value);
}

int AudioKitDSP::GetParameter(int index, float* value) const
{
    Lock guard(m_System->m_Impl->lock);
    return m_Processor->GetParameter(index, value);
}

int AudioKitDSP::GetNumParameters(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    *count = m_Processor->ParameterCount();
    return kAudioKitOK;
}

int AudioKitDSP::SetBypass(bool bypass)
{
    Lock guard(m_System->m_Impl->lock);
    // The unit keeps its place in the chain. The mixer skips its processor from the next block on,
    // and the batched run of leading biquads stops at it.
    m_Bypass = bypass;
    return kAudioKitOK;
}

int AudioKitDSP::GetBypass(bool* bypass) const
{
    if (!bypass)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *bypass = m_Bypass;
    return kAudioKitOK;
}

int AudioKitDSP::GetType(int* type) const
{
    if (!type)
        return kAudioKitErrInvalidParameter;
    *type = m_Processor->Type();
    return kAudioKitOK;
}
