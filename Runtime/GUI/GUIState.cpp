/*
 * Turns the hints a GUI pass requests into control IDs by replaying the state's recorded list from
 * a moving position, with new IDs drawn from one shared counter.
 */
#include "Runtime/GUI/GUIState.h"

namespace
{
GlobalGUIState gGlobalState;
}

GlobalGUIState& GetGlobalGUIState()
{
    return gGlobalState;
}

int GUIState::CalculateNextFromHintList(int hint)
{
    for (size_t i = m_HintIndex; i < m_HintList.size(); ++i)
    {
        if (m_HintList[i].hint != hint)
            continue;
        m_HintIndex = static_cast<unsigned>(i + 1);
        if (m_HintList[i].id != 0)
            return m_HintList[i].id;
        break;
    }
    const int id = gGlobalState.m_NextControlID++;
    m_HintList.push_back({hint, id});
    m_HintIndex = static_cast<unsigned>(m_HintList.size());
    return id;
}

void GUIState::SkipToControlID(int id)
{
    for (size_t i = m_HintIndex; i < m_HintList.size(); ++i)
        if (m_HintList[i].id == id)
        {
            // Stops on the entry, not past it, so its own hint still finds it next.
            m_HintIndex = static_cast<unsigned>(i);
            return;
        }
}
