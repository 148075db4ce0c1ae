/*
 * Copies, resets and extends type-tree nodes while keeping the father pointers of children in step
 * with the node that owns them. Children are held by value in a list, so copying a node copies its
 * subtree recursively, and each level then repoints its direct children.
 */
#include "Runtime/Serialize/TypeTree.h"

TypeTree::TypeTree(const TypeTree& other)
    : m_Father(other.m_Father), m_Type(other.m_Type), m_Name(other.m_Name), m_ByteSize(other.m_ByteSize),
      m_Index(other.m_Index), m_IsArray(other.m_IsArray), m_Version(other.m_Version),
      m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    CopyChildren(other);
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    // Copy first: `other` may lie inside this node's own subtree.
    TypeTree copy(other);
    m_Children.clear();
    // Splicing relinks the list nodes without moving them, so father pointers deeper down stay
    // valid. Only the direct children still point at `copy`, which dies on return.
    m_Children.splice(m_Children.end(), copy.m_Children);
    for (TypeTree& child : m_Children)
        child.m_Father = this;
    m_Type = std::move(copy.m_Type);
    m_Name = std::move(copy.m_Name);
    m_ByteSize = copy.m_ByteSize;
    m_MetaFlag = copy.m_MetaFlag;
    m_Index = copy.m_Index;
    m_IsArray = copy.m_IsArray;
    m_Version = copy.m_Version;
    return *this;
}

void TypeTree::CopyChildren(const TypeTree& other)
{
    // Copying the list runs the copy constructor for each child, which has already fixed the
    // levels below.
    m_Children = other.m_Children;
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

void TypeTree::Reset()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

TypeTree& TypeTree::AddChild()
{
    // A list never relocates its elements, so the returned reference survives later siblings being
    // added.
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}
