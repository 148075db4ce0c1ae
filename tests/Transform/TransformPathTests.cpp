// Lookup of transforms by slash-separated game-object names.
#include "tests/Transform/TransformTestSupport.h"

namespace
{
// Each test starts from the same seven active transforms. Root has the children Child, Sibling and
// two named Twin; Leaf sits under Child, and Grand only under the second Twin. The tables in the
// tests name these transforms by pointer to member, so a new row needs nothing but a path and a
// member.
class TransformPath : public TransformScene
{
protected:
    void SetUp() override
    {
        TransformScene::SetUp();
        m_Root = &Make("Root", nullptr, false);
        m_Child = &Make("Child", m_Root, false);
        m_Leaf = &Make("Leaf", m_Child, false);
        m_Sibling = &Make("Sibling", m_Root, false);
        // The order of these two calls matters: a lookup of "Twin" from Root is expected to give
        // the one made first, and only the second gets a child.
        m_FirstTwin = &Make("Twin", m_Root, false);
        m_SecondTwin = &Make("Twin", m_Root, false);
        m_Grand = &Make("Grand", m_SecondTwin, false);
    }

public:
    // These must be public. The test bodies live in derived classes, and C++ does not let a
    // derived class form &TransformPath::m_Root for a protected member of its base.
    Transform* m_Root = nullptr;
    Transform* m_Child = nullptr;
    Transform* m_Leaf = nullptr;
    Transform* m_Sibling = nullptr;
    Transform* m_FirstTwin = nullptr;
    Transform* m_SecondTwin = nullptr;
    Transform* m_Grand = nullptr;
};
} // namespace

TEST_F(TransformPath, AbsoluteLookupsMatchWholeNamesAmongActiveGameObjects)
{
    const struct
    {
        const char* path;
        Transform* TransformPath::*expected;
    } cases[] = {
        {"Root", &TransformPath::m_Root},
        {"/Root", &TransformPath::m_Root},
        {"Root/Child/Leaf", &TransformPath::m_Leaf},
        {"/Root/Child/Leaf", &TransformPath::m_Leaf},
        {"Child", &TransformPath::m_Child}, // any active game object may start the path
        {"Child/Leaf", &TransformPath::m_Leaf},
        {"Leaf/..", &TransformPath::m_Child},
        {"/Child", nullptr}, // rooted: Child has a father
        {"", nullptr},
        {"/", nullptr},
        {"Rooted", nullptr},    // "Root" is only a prefix of the component
        {"RootChild", nullptr}, // a prefix match must not go on with the rest
        {"Roo", nullptr},
        {"Root/Nothing", nullptr},
        {"root", nullptr}, // case-sensitive
    };
    for (const auto& c : cases)
    {
        // A null member pointer stands for "no match" and must be tested first, since applying ->*
        // to it is undefined.
        Transform* expected = c.expected ? this->*c.expected : nullptr;
        EXPECT_EQ(FindActiveTransformWithPath(c.path), expected) << '"' << c.path << '"';
    }
    // A null path behaves like the empty one and finds nothing.
    EXPECT_EQ(FindActiveTransformWithPath(nullptr), nullptr);
}

TEST_F(TransformPath, RelativeLookupsWalkChildrenAndFathers)
{
    const struct
    {
        Transform* TransformPath::*from;
        const char* path;
        Transform* TransformPath::*expected;
    } cases[] = {
        {&TransformPath::m_Root, "Child/Leaf", &TransformPath::m_Leaf},
        {&TransformPath::m_Child, "..", &TransformPath::m_Root},
        {&TransformPath::m_Root, "..", nullptr},
        {&TransformPath::m_Root, "../Child", nullptr},
        {&TransformPath::m_Child, "../Sibling", &TransformPath::m_Sibling},
        {&TransformPath::m_Leaf, "../../Sibling", &TransformPath::m_Sibling},
        {&TransformPath::m_Leaf, "/Root/Sibling", &TransformPath::m_Sibling},
        {&TransformPath::m_Root, "Twin", &TransformPath::m_FirstTwin},
        // The first child of a name decides, even though only the second one has the grandchild.
        {&TransformPath::m_Root, "Twin/Grand", nullptr},
        {&TransformPath::m_Root, "Leaf", nullptr},
        {&TransformPath::m_Root, "Chil", nullptr},
    };
    for (const auto& c : cases)
    {
        Transform* expected = c.expected ? this->*c.expected : nullptr;
        EXPECT_EQ(FindRelativeTransformWithPath(*(this->*c.from), c.path), expected) << '"' << c.path << '"';
    }
}

TEST_F(TransformPath, InactiveGameObjectsAreNeverAnswered)
{
    // Only Leaf goes inactive here, so its active ancestors do not make it findable, neither by
    // the full path nor by a path that starts at its own name.
    m_Leaf->GetGameObject().Deactivate();
    EXPECT_EQ(FindActiveTransformWithPath("Root/Child/Leaf"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Leaf"), nullptr);

    m_Child->GetGameObject().Deactivate();
    EXPECT_EQ(FindActiveTransformWithPath("Root/Child"), nullptr);
    EXPECT_EQ(FindActiveTransformWithPath("Child"), nullptr);
}

TEST_F(TransformPath, LookupsNestedBeyondTwoThousandStepsYieldNull)
{
    // Builds a path that goes down to Child and back up the given number of times, then ends on
    // Child: 2 gives "Child/../Child/../Child". The target stays the same for any count, so only
    // the nesting depth can change the answer.
    auto path = [](int roundTrips)
    {
        std::string text;
        for (int i = 0; i < roundTrips; ++i)
            text += "Child/../";
        return text + "Child";
    };
    // Each round trip costs two nested lookups.
    EXPECT_EQ(FindRelativeTransformWithPath(*m_Root, path(990).c_str()), m_Child);
    // 990 round trips cost 1980 nested lookups and stay under the limit of two thousand; 1000 use
    // up 2000 before the last "Child" is reached, and the lookup gives null.
    EXPECT_EQ(FindRelativeTransformWithPath(*m_Root, path(1000).c_str()), nullptr);
    // The counter is back to zero afterwards.
    EXPECT_EQ(FindRelativeTransformWithPath(*m_Root, "Child/Leaf"), m_Leaf);
}
