/*
 * Builds a type tree describing an object's serialized layout, without storing any field values.
 * BeginTransfer opens a node under m_Current and EndTransfer folds it into its father, so calls
 * must nest in pairs. Array calls wrap that pair, and Align, SetVersion and AddMetaFlag act on
 * whichever node is open.
 */
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"

ProxyTransfer::ProxyTransfer(TypeTree& tree, UInt32 options, void* objectBase, int objectSize)
    : TransferBase(options), m_TypeTree(tree), m_ObjectBase(static_cast<char*>(objectBase)),
      m_ObjectSize(objectSize)
{
}

void ProxyTransfer::BeginTransfer(const char* name, const char* typeName, void* address,
                                  TransferMetaFlags metaFlags)
{
    TypeTree* node;
    if (m_Current == nullptr)
    {
        node = &m_TypeTree;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
        node->m_IsArray = 0;
        node->m_ByteOffset = -1;
    }
    else
    {
        // Flags flow down to children, except ChildAlignsFlag: it reports on earlier siblings here
        // and would be false for a new node.
        node = &m_Current->AddChild();
        node->m_MetaFlag = (metaFlags | m_Current->m_MetaFlag) & ~ChildAlignsFlag;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;

    // An excluded node takes no number, so the remaining indices stay consecutive.
    if ((node->m_MetaFlag & kExcludeFromIndexFlag) != 0 &&
        (m_Options & kTransferExcludeFlaggedNodesFromIndex) != 0)
        node->m_Index = -1;
    else
        node->m_Index = m_NextIndex++;

    m_Current = node;

    // Inside an array, addresses may belong to temporaries such as TransferTypeless's locals, so
    // no offset or pointer is recorded.
    char* field = m_NoStorageDepth > 0 ? nullptr : static_cast<char*>(address);
    if (m_ObjectBase != nullptr && field != nullptr)
    {
        const ptrdiff_t offset = field - m_ObjectBase;
        if (offset >= 0 && offset < m_ObjectSize)
            node->m_ByteOffset = static_cast<SInt32>(offset);
    }
    node->m_DirectPtr = field;
}

void ProxyTransfer::EndTransfer()
{
    TypeTree* child = m_Current;
    m_Current = child->m_Father;
    if (m_Current == nullptr)
        return;
    // -1 means variable size and sticks: children of 4 and 4 give 8, but one array child makes
    // every enclosing node -1.
    if (m_Current->m_ByteSize == -1 || child->m_ByteSize == -1)
        m_Current->m_ByteSize = -1;
    else
        m_Current->m_ByteSize += child->m_ByteSize;
    if ((child->m_MetaFlag & ChildAlignsFlag) != 0)
        m_Current->m_MetaFlag |= ChildAlignsFlag;
}

void ProxyTransfer::BeginArrayTransfer(const char* name, const char* typeName, SInt32& size,
                                       TransferMetaFlags metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    ++m_NoStorageDepth;
    TransferWithTypeString(size, "size", "SInt32", 0);
}

void ProxyTransfer::EndArrayTransfer()
{
    --m_NoStorageDepth;
    // Replaces the sum of the size and element nodes, and must precede EndTransfer, which passes
    // it to the father.
    m_Current->m_ByteSize = -1;
    EndTransfer();
}

void ProxyTransfer::TransferTypeless(unsigned*, const char* name, TransferMetaFlags metaFlags)
{
    SInt32 size = 0;
    BeginArrayTransfer(name, "TypelessData", size, metaFlags);
    UInt8 element = 0;
    Transfer(element, "data", metaFlags);
    EndArrayTransfer();
    // The array is closed by now, so this marks the array node itself, not its element.
    Align();
}

void ProxyTransfer::Align()
{
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    m_Current->m_Children.back().m_MetaFlag |= AlignAfterFlag;
    m_Current->m_MetaFlag |= ChildAlignsFlag;
}

void ProxyTransfer::SetVersion(int version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void ProxyTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    if (m_Current != nullptr)
        m_Current->m_MetaFlag |= flags;
}
