// Platform/Audio/AudioKitChannelGroup.cpp
// Channel groups: the group tree (a released group's children move to the master), the volume, the
// DSP chain and the group's output taps.
#include "Platform/Audio/AudioKitInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

using Lock = std::lock_guard<std::recursive_mutex>;

namespace
{
// Erases each entry equal to the group and keeps the order of the rest; a group that is not in the
// list changes nothing. It serves both the child lists and the system's list of groups, and its
// callers already hold the system lock.
void Detach(AudioKitChannelGroup* group, std::vector<AudioKitChannelGroup*>& siblings)
{
    siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
}
} // namespace

int AudioKitChannelGroup::Release()
{
    if (m_IsMaster)
        return kAudioKitOK; // the system owns its master group
    AudioKitSystemState& s = *m_System->m_Impl;
    {
        Lock guard(s.lock);
        // A group kept for reuse is released once: a second release must not hand it out twice.
        if (std::find(s.groups.begin(), s.groups.end(), this) == s.groups.end())
            return kAudioKitErrInvalidHandle;
        if (m_Parent)
            Detach(this, m_Parent->m_Children);
        // Only the top link of each child changes, so the subtree below a child moves with it
        // intact.
        for (AudioKitChannelGroup* child : m_Children)
        {
            child->m_Parent = s.master;
            s.master->m_Children.push_back(child);
        }
        // The effects are not destroyed here: they lose their link to this group and can be added
        // to another one.
        for (AudioKitDSP* dsp : m_DSPs)
            dsp->m_Group = nullptr;
        for (AudioKitChannelSlot& slot : s.slots)
            if (slot.group == this)
                slot.group = nullptr;
        // Leaving this list is what makes the search above refuse a second release.
        Detach(this, s.groups);
        // Back to the state of a new group; the lists and the mix buffers keep their storage.
        m_Parent = nullptr;
        m_Children.clear();
        m_DSPs.clear();
        m_Volume = 1.0f;
        m_DSPsDone = 0;
        m_HistoryWrite = 0;
        m_HistoryCount = 0;
        s.spareGroups.push_back(this);
    }
    return kAudioKitOK;
}

int AudioKitChannelGroup::AddGroup(AudioKitChannelGroup* child)
{
    if (!child || child == this || child->m_IsMaster || child->m_System != m_System)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    // Walks from this group up to the root before anything is changed, so a refusal leaves the
    // tree as it was. With A over B over C, C.AddGroup(A) visits C, B and then A, finds the child
    // and is refused.
    for (AudioKitChannelGroup* up = this; up; up = up->m_Parent)
        if (up == child)
            return kAudioKitErrInvalidParameter; // would make a loop
    // Also runs when the child already belongs to this group: it is taken out and appended again,
    // so it moves to the end and is not listed twice.
    if (child->m_Parent)
        Detach(child, child->m_Parent->m_Children);
    child->m_Parent = this;
    m_Children.push_back(child);
    return kAudioKitOK;
}

int AudioKitChannelGroup::SetVolume(float volume)
{
    // NaN has to be stopped here because std::clamp would let it through: both of its comparisons
    // are false. Infinities are accepted and end up as 0 or 1.
    if (std::isnan(volume))
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
    return kAudioKitOK;
}

int AudioKitChannelGroup::GetVolume(float* volume) const
{
    if (!volume)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *volume = m_Volume;
    return kAudioKitOK;
}

int AudioKitChannelGroup::AddDSP(AudioKitDSP* dsp)
{
    if (!dsp || dsp->m_System != m_System)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    // A unit belongs to one group at a time, so it leaves its old chain first. The mutex is
    // recursive, so the same thread may lock it again inside the call.
    if (dsp->m_Group)
        dsp->Remove();
    dsp->m_Group = this;
    m_DSPs.push_back(dsp);
    return kAudioKitOK;
}

int AudioKitChannelGroup::GetNumDSPs(int* count) const
{
    if (!count)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *count = int(m_DSPs.size());
    return kAudioKitOK;
}

int AudioKitChannelGroup::GetWaveData(float* values, int count, int channelOffset) const
{
    // One lock covers the samples, the write position and the frame count, so the three belong to
    // the same moment.
    Lock guard(m_System->m_Impl->lock);
    return AudioKitReadWave(m_History, m_HistoryWrite, m_HistoryCount, m_System->m_Impl->outputChannels,
                            values, count, channelOffset);
}

int AudioKitChannelGroup::GetSpectrum(float* values, int count, int channelOffset, int window) const
{
    Lock guard(m_System->m_Impl->lock);
    return AudioKitReadSpectrum(m_History, m_HistoryWrite, m_HistoryCount, m_System->m_Impl->outputChannels,
                                values, count, channelOffset, window);
}

int AudioKitChannelGroup::GetParent(AudioKitChannelGroup** parent) const
{
    if (!parent)
        return kAudioKitErrInvalidParameter;
    Lock guard(m_System->m_Impl->lock);
    *parent = m_Parent;
    return kAudioKitOK;
}
