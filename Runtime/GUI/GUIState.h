// Runtime/GUI/GUIState.h
// Control IDs. A `GUIState` (one per script that has run OnGUI, one more for the in-game windows) maps
// the sequence of hints that one GUI pass requests to control IDs, so that a control asking with the
// same hint at the same place of the sequence gets the same ID in the layout, input and repaint passes
// of every frame. IDs come from one process-wide counter (`GetGlobalGUIState`), start at 1, are unique
// across all states and never reused; hint lists only grow. Main thread only.
#pragma once
#include <cstddef>
#include <vector>

class GUIState
{
public:
    struct Contents
    {
        int hint;
        int id;
    };

    // Scans forward from the current position for the hint: a match with a non-zero ID answers that
    // ID (entries passed over are not offered again this pass); otherwise a new ID is appended and the
    // position moves to the end.
    int CalculateNextFromHintList(int hint);
    // Moves the position forward to the entry holding `id`; nothing when no later entry holds it.
    void SkipToControlID(int id);
    void ResetHintIndex() { m_HintIndex = 0; }

    unsigned GetHintIndex() const { return m_HintIndex; }
    const std::vector<Contents>& GetHintList() const { return m_HintList; }

    // Strong handle of the managed IDList that wraps this state (0: none).
    unsigned m_MonoIDListHandle = 0;

private:
    unsigned m_HintIndex = 0;
    std::vector<Contents> m_HintList;
};

struct GlobalGUIState
{
    int m_NextControlID = 1;
    GUIState m_InGameWindows;
};

GlobalGUIState& GetGlobalGUIState();
