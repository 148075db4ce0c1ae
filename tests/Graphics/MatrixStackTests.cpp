// The matrix stack: pops answer what the matching push saved, overflow and underflow only log, and a
// refused pop never answers an unset slot.
#include "Runtime/Graphics/MatrixStack.h"
#include "tests/Support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace
{
// Puts x in row 0, column 3 of an identity matrix, so one element tells which push a matrix came
// from.
Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = x;
    return matrix;
}
} // namespace

TEST(MatrixStack, PopsAnswerTheMatricesOfTheirPushesInReverseOrder)
{
    MatrixStack stack;
    stack.Push(Translation(1));
    stack.Push(Translation(2));
    // GetMatrix now answers the matrix saved by the push just undone: 2 after this pop, then 1
    // after the next.
    stack.Pop();
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 2.0f);
    stack.Pop();
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 1.0f);
    EXPECT_EQ(stack.GetLevel(), 1);
}

TEST(MatrixStack, TheSixteenthPushAndAPopAtTheBottomLogAndChangeNothing)
{
    MatrixStack stack;
    ConsoleCapture console;
    // A new stack stands at level 1, so pushes 1 to 15 raise it to 16 and the push of 16 is
    // refused.
    for (int i = 1; i <= 16; ++i)
        stack.Push(Translation(static_cast<float>(i)));
    EXPECT_EQ(stack.GetLevel(), 16);
    EXPECT_NE(console.Text().find("Matrix stack full depth reached"), std::string::npos) << console.Text();
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 15.0f) << "the refused push left the last slot alone";
    // Fifteen pops undo the fifteen accepted pushes, from level 16 down to 1, which leaves the
    // next pop nothing to undo.
    for (int i = 0; i < 15; ++i)
        stack.Pop();
    EXPECT_EQ(stack.GetMatrix().Get(0, 3), 1.0f);
    stack.Pop();
    EXPECT_NE(console.Text().find("Matrix stack empty"), std::string::npos) << console.Text();
    EXPECT_EQ(stack.GetLevel(), 1);
}

TEST(MatrixStack, APopWithoutAPushAnswersTheIdentity)
{
    MatrixStack stack;
    ConsoleCapture console;
    stack.Pop();
    EXPECT_TRUE(stack.GetMatrix().IsIdentity());
}
