/*
 * Saves and restores matrices through a level that names the slot the next push fills. Pop lowers
 * the level without touching the slot, so GetMatrix, which reads the slot at the level, answers
 * the matrix just popped.
 */
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/MatrixStack";
} // namespace

void MatrixStack::Reset()
{
    for (Matrix4x4f& matrix : m_Matrices)
        matrix.SetIdentity();
    m_Level = 1;
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Level >= kMaxDepth)
    {
        QUELT_LOG("Matrix stack full depth reached", kSourceFile, kLogModeError);
        return;
    }
    // The first push from level 1 fills slot 1 and leaves level 2; slot 0 keeps the identity.
    m_Matrices[m_Level] = matrix;
    ++m_Level;
}

void MatrixStack::Pop()
{
    if (m_Level <= 1)
    {
        QUELT_LOG("Matrix stack empty", kSourceFile, kLogModeError);
        return;
    }
    --m_Level;
}

const Matrix4x4f& MatrixStack::GetMatrix() const
{
    // At the full level no slot lies above the last push: answer the last slot.
    return m_Matrices[m_Level < kMaxDepth ? m_Level : kMaxDepth - 1];
}

MatrixStack& GetViewMatrixStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

MatrixStack& GetWorldMatrixStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}

MatrixStack& GetProjectionMatrixStack()
{
    static MatrixStack s_Stack;
    return s_Stack;
}
