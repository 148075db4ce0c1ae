using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The control-ID list of one GUI state. m_GUIState is the native state; the engine sets it to zero when
// the owning script's instance is released. Handing out IDs comes with the GUI.
[StructLayout(LayoutKind.Sequential)]
public partial class IDList
{
    internal IntPtr m_GUIState;
    internal ArrayList m_FocusableIDs;

    internal IDList(IntPtr guiState)
    {
        m_GUIState = guiState;
        m_FocusableIDs = new ArrayList();
    }
}
}
