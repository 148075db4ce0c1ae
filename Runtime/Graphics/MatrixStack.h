// Runtime/Graphics/MatrixStack.h
// `MatrixStack`: the fixed-depth stack behind the scripts' matrix pushes and pops (one each for the
// view, world and projection matrices). Push stores a matrix and raises the level; Pop lowers it, and
// GetMatrix then answers the matrix the matching Push saved. Sixteen slots: at most 15 pushed matrices.
// Overflow and underflow only log. Every slot starts as the identity, so a pop without a push (or
// GetMatrix before any) answers the identity rather than an unset slot. Main thread only.
#pragma once
#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    static constexpr int kMaxDepth = 16;

    MatrixStack() { Reset(); }
    // Level 1, every slot the identity.
    void Reset();
    // Logs "Matrix stack full depth reached" at level 16 and changes nothing.
    void Push(const Matrix4x4f& matrix);
    // Logs "Matrix stack empty" at level 1 and changes nothing.
    void Pop();
    const Matrix4x4f& GetMatrix() const;
    int GetLevel() const { return m_Level; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int m_Level = 1;
};

// The stacks of the view, world and projection matrices.
MatrixStack& GetViewMatrixStack();
MatrixStack& GetWorldMatrixStack();
MatrixStack& GetProjectionMatrixStack();
