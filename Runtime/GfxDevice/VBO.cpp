/*
 * Keeps every live VBO in a doubly linked list, appended by the constructor and removed by the
 * destructor, so iteration follows construction order.
 */
#include "Runtime/GfxDevice/VBO.h"

VBOList g_VBOList;

VBO* VBOList::Next(const VBO* vbo)
{
    return vbo->m_NextVBO;
}

int VBOList::Count() const
{
    int count = 0;
    for (VBO* v = m_First; v; v = v->m_NextVBO)
        ++count;
    return count;
}

void VBOList::Link(VBO* vbo)
{
    vbo->m_PrevVBO = m_Last;
    vbo->m_NextVBO = nullptr;
    if (m_Last)
        m_Last->m_NextVBO = vbo;
    else
        m_First = vbo;
    m_Last = vbo;
}

void VBOList::Unlink(VBO* vbo)
{
    // A null previous link also describes a VBO that is not in the list, so the head moves only if
    // it really is this one.
    if (vbo->m_PrevVBO)
        vbo->m_PrevVBO->m_NextVBO = vbo->m_NextVBO;
    else if (m_First == vbo)
        m_First = vbo->m_NextVBO;
    if (vbo->m_NextVBO)
        vbo->m_NextVBO->m_PrevVBO = vbo->m_PrevVBO;
    else if (m_Last == vbo)
        m_Last = vbo->m_PrevVBO;
    vbo->m_PrevVBO = vbo->m_NextVBO = nullptr;
}

VBO::VBO()
{
    g_VBOList.Link(this);
}

VBO::~VBO()
{
    g_VBOList.Unlink(this);
}
