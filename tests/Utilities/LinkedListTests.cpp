/*
 * Checks an intrusive doubly linked list, where the node sits inside the object it belongs to and
 * the list only links such nodes together. The tests rearrange lists of small numbered objects,
 * then hand them to helpers that walk the links both ways and return the numbers, or that check an
 * emptied list. The objects live on the stack, so scope and declaration order decide when nodes
 * and lists are destroyed.
 */
#include "Runtime/Utilities/LinkedList.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// The node is given a pointer to the object that holds it, so (*it)->id goes from position to node
// to owner.
struct Member
{
    explicit Member(int id) : id(id) {}
    int id;
    ListNode<Member> node{this};
};
typedef List<ListNode<Member>> MemberList;

// The ids in list order, after checking that every link is matched by its back link.
std::vector<int> Ids(MemberList& list)
{
    std::vector<int> ids;
    for (MemberList::iterator it = list.begin(); it != list.end(); ++it)
    {
        // At the ends of the list the neighbour is no Member's node, yet it must still link back,
        // so the first and last nodes need no special case.
        EXPECT_EQ(it->GetNextNode()->GetPrevNode(), &*it);
        EXPECT_EQ(it->GetPrevNode()->GetNextNode(), &*it);
        ids.push_back((*it)->id);
    }
    EXPECT_EQ(ids.size(), list.size_slow());
    // Backwards gives the same nodes.
    std::vector<int> backwards;
    // end() names no member, so the iterator steps back before it is read. Inserting at the front
    // turns the reverse walk into list order.
    for (MemberList::iterator it = list.end(); it != list.begin();)
        backwards.insert(backwards.begin(), (*--it)->id);
    EXPECT_EQ(backwards, ids);
    return ids;
}

void ExpectEmptyAndSelfLinked(MemberList& list)
{
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.begin() == list.end());
    EXPECT_EQ(list.size_slow(), 0u);
}
} // namespace

TEST(List, PushBackMovesANodeOutOfItsOldList)
{
    Member a(1), b(2), c(3);
    MemberList first, second;
    first.push_back(a.node);
    first.push_back(b.node);
    first.push_back(c.node);
    // No removal comes first: linking b into second takes it out of first and joins 1 to 3 there.
    second.push_back(b.node);
    EXPECT_EQ(Ids(first), (std::vector<int>{1, 3}));
    EXPECT_EQ(Ids(second), (std::vector<int>{2}));
    // Pushing a node already at the back of the list keeps it there once.
    first.push_back(c.node);
    EXPECT_EQ(Ids(first), (std::vector<int>{1, 3}));
    first.push_front(c.node);
    EXPECT_EQ(Ids(first), (std::vector<int>{3, 1}));
}

TEST(List, InsertLinksBeforeThePositionAndIgnoresItself)
{
    Member a(1), b(2), c(3);
    MemberList list;
    list.push_back(a.node);
    list.push_back(c.node);
    list.insert(MemberList::iterator(&c.node), b.node);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    // Position and node are the same here, so unlinking b before inserting would lose the place to
    // put it.
    list.insert(MemberList::iterator(&b.node), b.node);
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
    list.insert(list.end(), a.node); // relinks a linked node
    EXPECT_EQ(Ids(list), (std::vector<int>{2, 3, 1}));
}

TEST(List, RemoveNodeUnlinksAndClearsAndIgnoresUnlinkedNodes)
{
    Member a(1), b(2), loose(9);
    MemberList list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.RemoveNode(a.node);
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_EQ(a.node.GetNextNode(), nullptr);
    EXPECT_EQ(a.node.GetPrevNode(), nullptr);
    // loose was never linked and a has just been removed; neither call may disturb the remaining
    // 2.
    list.RemoveNode(loose.node);
    list.RemoveNode(a.node);
    EXPECT_EQ(Ids(list), (std::vector<int>{2}));
}

TEST(List, AppendMovesEveryNodeInOrderAndEmptiesTheSource)
{
    Member a(1), b(2), c(3), d(4);
    MemberList target, source;
    target.push_back(a.node);
    source.push_back(b.node);
    source.push_back(c.node);
    source.push_back(d.node);
    target.append(source);
    EXPECT_EQ(Ids(target), (std::vector<int>{1, 2, 3, 4}));
    ExpectEmptyAndSelfLinked(source);
    target.append(source); // appending an empty list changes nothing
    EXPECT_EQ(Ids(target), (std::vector<int>{1, 2, 3, 4}));
}

TEST(List, SwapKeepsBothListsWellFormed)
{
    Member a(1), b(2), c(3);
    MemberList full, empty;
    full.push_back(a.node);
    full.push_back(b.node);
    // Nodes 1 and 2 must end up linked to the other list's ends, and the list that gave them up
    // must read as empty.
    full.swap(empty);
    ExpectEmptyAndSelfLinked(full);
    EXPECT_EQ(Ids(empty), (std::vector<int>{1, 2}));
    full.swap(empty);
    EXPECT_EQ(Ids(full), (std::vector<int>{1, 2}));
    ExpectEmptyAndSelfLinked(empty);

    MemberList other;
    other.push_back(c.node);
    full.swap(other);
    EXPECT_EQ(Ids(full), (std::vector<int>{3}));
    EXPECT_EQ(Ids(other), (std::vector<int>{1, 2}));
    // Nodes keep working with the list they now belong to.
    other.RemoveNode(b.node);
    EXPECT_EQ(Ids(other), (std::vector<int>{1}));
}

TEST(List, ClearUnlinksEveryNode)
{
    Member a(1), b(2);
    MemberList list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.clear();
    ExpectEmptyAndSelfLinked(list);
    EXPECT_FALSE(a.node.IsInList());
    EXPECT_FALSE(b.node.IsInList());
}

TEST(List, DestroyingANodeOrAListLeavesNothingDangling)
{
    MemberList list;
    Member kept(1);
    list.push_back(kept.node);
    {
        // The node leaves the list when temporary is destroyed at the closing brace, so only 1
        // remains.
        Member temporary(2);
        list.push_back(temporary.node);
    }
    EXPECT_EQ(Ids(list), (std::vector<int>{1}));

    {
        MemberList shortLived;
        // kept moves out of list into shortLived, whose destruction then unlinks it. That leaves
        // list empty and kept in no list.
        shortLived.push_back(kept.node);
    }
    EXPECT_FALSE(kept.node.IsInList());
    ExpectEmptyAndSelfLinked(list);
}

TEST(List, EraseReturnsTheNextNode)
{
    Member a(1), b(2), c(3);
    MemberList list;
    list.push_back(a.node);
    list.push_back(b.node);
    list.push_back(c.node);
    // erase returns the following node, so the loop advances itself only when nothing was erased.
    // The walk visits 1, erases 2 and continues at 3.
    for (MemberList::iterator it = list.begin(); it != list.end();)
        it = ((*it)->id == 2) ? list.erase(it) : ++it;
    EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
    const MemberList& constList = list;
    int sum = 0;
    for (const ListNode<Member>& node : constList)
        sum += node->id;
    EXPECT_EQ(sum, 4);
}
