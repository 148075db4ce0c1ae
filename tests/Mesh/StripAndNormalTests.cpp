// Strip counting and expansion, the stripifier's exact strips, and smooth normals.
#include "Runtime/Filters/Mesh/NormalCalculation.h"
#include "Runtime/Filters/Mesh/Stripifier.h"
#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace
{
// Checks strip, array and normal routines on small shapes whose results can be worked out by hand.
// A strip is read as a sliding window of three indices: every second window has its first two
// indices swapped to keep the facing, and a window with a repeated index draws nothing. The grid
// test goes from list to strip and back, and compares through DrawnTriangles, so neither the order
// of the triangles nor their starting corner matters.
typedef std::vector<uint32_t> Indices;

// The triangles a strip draws, each rotated to start at its smallest index (winding kept).
std::multiset<std::tuple<uint32_t, uint32_t, uint32_t>> DrawnTriangles(const Indices& list)
{
    // A multiset keeps duplicates, so a triangle drawn twice does not pass for one drawn once.
    std::multiset<std::tuple<uint32_t, uint32_t, uint32_t>> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        uint32_t a = list[i], b = list[i + 1], c = list[i + 2];
        // Rotating never swaps two corners, so the facing survives: 2 1 3 becomes 1 3 2. Equal
        // indices end the loop too, because the comparisons are strict.
        while (a > b || a > c)
        {
            const uint32_t t = a;
            a = b;
            b = c;
            c = t;
        }
        triangles.insert({a, b, c});
    }
    return triangles;
}
} // namespace

TEST(TriangleStrips, CountSkipsDegenerateWindowsInBothWidths)
{
    // In 0 1 1 2 3 the windows are 0 1 1, 1 1 2 and 1 2 3, and only the last has three different
    // indices, hence one triangle.
    const struct
    {
        Indices strip;
        int triangles;
    } cases[] = {{{}, 0},           {{0, 1}, 0},          {{0, 1, 2}, 1},
                 {{0, 1, 2, 3}, 2}, {{0, 1, 1, 2, 3}, 1}, {{0, 1, 1, 2}, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CountTrianglesInStrip(c.strip.data(), (int)c.strip.size()), c.triangles);
        const std::vector<uint16_t> narrow(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountTrianglesInStrip(narrow.data(), (int)narrow.size()), c.triangles);
    }
}

TEST(TriangleStrips, DestripifyKeepsTheFirstWindingAndAppends)
{
    Indices out = {9, 9, 9};
    const uint16_t strip[] = {0, 1, 2, 3};
    Destripify(strip, 4, out);
    // The second window 1 2 3 comes out as 2 1 3, and the three nines already in the output stay
    // in front.
    EXPECT_EQ(out, (Indices{9, 9, 9, 0, 1, 2, 2, 1, 3}));

    Indices none;
    const uint32_t degenerate[] = {0, 1, 1, 2};
    Destripify(degenerate, 4, none);
    EXPECT_TRUE(none.empty());
}

TEST(Stripifier, GivesTheDocumentedStrips)
{
    // Expanding the quad's strip 3 2 1 0 gives 3 2 1 and, swapped, 1 2 0, which are the list's two
    // triangles with their winding.
    const struct
    {
        const char* name;
        Indices list;
        Indices strip;
    } cases[] = {
        {"quad", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {"one triangle", {0, 1, 2}, {2, 0, 1}},
        {"two separate triangles", {0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
    };
    for (const auto& c : cases)
    {
        Indices strip;
        ASSERT_TRUE(Stripify(c.list.data(), (int)c.list.size(), strip)) << c.name;
        EXPECT_EQ(strip, c.strip) << c.name;
        // The result must be allocated to its exact size, with no spare capacity.
        EXPECT_EQ(strip.capacity(), strip.size()) << c.name;
    }
    // The joining indices repeat 1 once and 5 twice. The third 5 puts the window 5 3 4 at the even
    // position 6; one 5 fewer would start it at 5 and flip the second triangle.
    Indices separate = {2, 0, 1, 1, 5, 5, 5, 3, 4};
    EXPECT_EQ(CountTrianglesInStrip(separate.data(), (int)separate.size()), 2);
}

TEST(Stripifier, AGridStripDrawsEveryTriangleWithItsFacing)
{
    // A 4 x 3 grid of quads, two triangles each, wound alike.
    Indices list;
    // Four quads in a row need five vertices, so the vertex below a is a + 5. The first quad gives
    // 0 5 1 and 1 5 6.
    const uint32_t columns = 5;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 4; ++x)
        {
            const uint32_t a = y * columns + x, b = a + 1, c = a + columns, d = c + 1;
            list.insert(list.end(), {a, c, b, b, c, d});
        }
    Indices strip;
    ASSERT_TRUE(Stripify(list.data(), (int)list.size(), strip));
    Indices drawn;
    Destripify(strip.data(), (int)strip.size(), drawn);
    EXPECT_EQ(DrawnTriangles(drawn), DrawnTriangles(list));
    EXPECT_LT(strip.size(), list.size());
}

TEST(Stripifier, RefusesAnEdgeSharedByThreeTrianglesAndEmptyInput)
{
    // All three triangles use the edge between 0 and 1, in one direction or the other.
    const Indices fan = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    Indices strip = {7};
    EXPECT_FALSE(Stripify(fan.data(), (int)fan.size(), strip));
    // A refusal leaves the caller's output as it was, here the single 7.
    EXPECT_EQ(strip, Indices{7});
    // Two indices do not make up one triangle, which is refused as well.
    EXPECT_FALSE(Stripify(fan.data(), 2, strip));
}

TEST(CustomArray, ChainsBlocksAndCollapsesInOrder)
{
    CustomArray array(8);
    for (uint32_t i = 0; i < 10; ++i)
        array.StoreU32(i);
    // The offset counts bytes: ten values of four bytes each.
    EXPECT_EQ(array.GetOffset(), 40u);
    const uint32_t* joined = static_cast<const uint32_t*>(array.Collapse());
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(joined[i], i);
    CustomArray empty;
    EXPECT_EQ(empty.Collapse(), nullptr);
}

TEST(NormalCalculation, WeightsFacesByAreaAndKeepsLooseVerticesZero)
{
    // No triangle uses the fourth vertex, so its normal has to come out as zero and not as a
    // division by zero.
    const Vector3f triangle[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}};
    Vector3f normals[4];
    const uint32_t front[] = {0, 1, 2};
    CalculateNormals(triangle, front, 4, 1, normals);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(normals[i], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[3], Vector3f(0, 0, 0));
    const uint32_t back[] = {0, 2, 1};
    // The same output array is used again. Were the old normals not cleared first, the new -1
    // would cancel the earlier 1.
    CalculateNormals(triangle, back, 4, 1, normals);
    EXPECT_EQ(normals[0], Vector3f(0, 0, -1));

    // Two equal right triangles folded at 90 degrees along the edge 0-1: the shared vertices get the
    // normalized sum of both faces.
    const Vector3f folded[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The first face points along +z and the second, 1 0 3, along +y. Their sum (0, 1, 1)
    // normalizes to about 0.7071 in y and z.
    const uint32_t faces[] = {0, 1, 2, 1, 0, 3};
    CalculateNormals(folded, faces, 4, 2, normals);
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(normals[0].x, 0, 1e-6f);
    EXPECT_NEAR(normals[0].y, h, 1e-6f);
    EXPECT_NEAR(normals[0].z, h, 1e-6f);
    // A zero length gives zero here, where a plain 1 / sqrt(0) would give infinity.
    EXPECT_EQ(NormalizeFast(Vector3f(0, 0, 0)), Vector3f(0, 0, 0));
    EXPECT_EQ(FastInvSqrt(0), 0.0f);
}
