// Runtime/Utilities/LinkedList.h
// Intrusive doubly linked lists. An object embeds a `ListNode<T>` (which points back at the object)
// and joins or leaves lists in constant time without allocating. A `List` is itself the sentinel of
// a circular list: its next is the first node, its previous the last; an empty list points to
// itself. A node is in at most one list; an unlinked node has both pointers null.
// Destroying a linked node unlinks it, and destroying a list unlinks all its nodes, so no list is
// left pointing at freed memory. Nothing here is synchronised.
#pragma once
#include <cstddef>
#include <iterator>

class ListNode_
{
public:
    ListNode_() = default;
    ~ListNode_() { RemoveFromList(); }
    ListNode_(const ListNode_&) = delete;
    ListNode_& operator=(const ListNode_&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }

    // Unlinks the node and clears its pointers; nothing when it is not linked.
    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Links this (unlinked) node directly before `position`.
    void InsertBefore(ListNode_* position)
    {
        m_Next = position;
        m_Prev = position->m_Prev;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    ListNode_* GetPrevNode() const { return m_Prev; }
    ListNode_* GetNextNode() const { return m_Next; }

protected:
    ListNode_* m_Prev = nullptr;
    ListNode_* m_Next = nullptr;

    template <class T> friend class List;
};

// A node carrying a pointer to its payload (usually the object that embeds it).
template <class T> class ListNode : public ListNode_
{
public:
    explicit ListNode(T* data = nullptr) : m_Data(data) {}

    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }
    T& operator*() const { return *m_Data; }
    T* operator->() const { return m_Data; }

private:
    T* m_Data;
};

// A list of nodes of type `T` (ListNode_ or a class derived from it). Iteration yields T&.
template <class T> class List : private ListNode_
{
public:
    template <class NodeT, class BaseT> class Iterator
    {
    public:
        typedef std::bidirectional_iterator_tag iterator_category;
        typedef NodeT value_type;
        typedef std::ptrdiff_t difference_type;
        typedef NodeT* pointer;
        typedef NodeT& reference;

        Iterator() = default;
        explicit Iterator(BaseT* node) : m_Node(node) {}
        // A const iterator from a mutable one.
        template <class OtherNodeT, class OtherBaseT>
        Iterator(const Iterator<OtherNodeT, OtherBaseT>& other) : m_Node(other.node())
        {
        }

        NodeT& operator*() const { return static_cast<NodeT&>(*m_Node); }
        NodeT* operator->() const { return static_cast<NodeT*>(m_Node); }
        Iterator& operator++()
        {
            m_Node = m_Node->GetNextNode();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old(*this);
            ++*this;
            return old;
        }
        Iterator& operator--()
        {
            m_Node = m_Node->GetPrevNode();
            return *this;
        }
        Iterator operator--(int)
        {
            Iterator old(*this);
            --*this;
            return old;
        }
        template <class OtherNodeT, class OtherBaseT>
        bool operator==(const Iterator<OtherNodeT, OtherBaseT>& other) const
        {
            return m_Node == other.node();
        }
        BaseT* node() const { return m_Node; }

    private:
        BaseT* m_Node = nullptr;
    };

    typedef Iterator<T, ListNode_> iterator;
    typedef Iterator<const T, const ListNode_> const_iterator;

    List()
    {
        m_Prev = this;
        m_Next = this;
    }
    ~List() { clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    bool empty() const { return m_Next == this; }
    iterator begin() { return iterator(m_Next); }
    iterator end() { return iterator(this); }
    const_iterator begin() const { return const_iterator(m_Next); }
    const_iterator end() const { return const_iterator(this); }
    T& front() { return static_cast<T&>(*m_Next); }
    T& back() { return static_cast<T&>(*m_Prev); }

    // Unlinks the node from any list first, then links it after the last node.
    void push_back(T& node)
    {
        node.RemoveFromList();
        node.InsertBefore(this);
    }
    // Unlinks the node from any list first, then links it before the first node.
    void push_front(T& node)
    {
        node.RemoveFromList();
        node.InsertBefore(m_Next);
    }

    // Links the node before `position`; nothing when both are the same node.
    void insert(iterator position, T& node)
    {
        ListNode_* before = position.node();
        if (before == &node)
            return;
        node.RemoveFromList();
        node.InsertBefore(before);
    }

    // Unlinks the node and clears its pointers; nothing when it is not linked.
    void RemoveNode(T& node) { node.RemoveFromList(); }
    iterator erase(iterator position)
    {
        iterator next(position.node()->GetNextNode());
        position->RemoveFromList();
        return next;
    }

    // Moves every node of `other`, in order, to the end of this list (linear). `other` ends empty.
    void append(List& other)
    {
        if (&other == this)
            return;
        while (!other.empty())
            push_back(other.front());
    }

    // Clears the pointers of every node, then empties the list (linear).
    void clear()
    {
        ListNode_* node = m_Next;
        while (node != this)
        {
            ListNode_* next = node->m_Next;
            node->m_Prev = nullptr;
            node->m_Next = nullptr;
            node = next;
        }
        m_Prev = this;
        m_Next = this;
    }

    // Exchanges the contents of two lists; empty lists stay self-linked.
    void swap(List& other)
    {
        if (&other == this)
            return;
        ListNode_* first = m_Next;
        ListNode_* last = m_Prev;
        ListNode_* otherFirst = other.m_Next;
        ListNode_* otherLast = other.m_Prev;
        const bool wasEmpty = empty();
        const bool otherWasEmpty = other.empty();

        if (otherWasEmpty)
        {
            m_Prev = this;
            m_Next = this;
        }
        else
        {
            m_Next = otherFirst;
            m_Prev = otherLast;
            otherFirst->m_Prev = this;
            otherLast->m_Next = this;
        }
        if (wasEmpty)
        {
            other.m_Prev = &other;
            other.m_Next = &other;
        }
        else
        {
            other.m_Next = first;
            other.m_Prev = last;
            first->m_Prev = &other;
            last->m_Next = &other;
        }
    }

    // Counts the nodes (linear).
    size_t size_slow() const
    {
        size_t count = 0;
        for (const ListNode_* node = m_Next; node != this; node = node->m_Next)
            ++count;
        return count;
    }
};
