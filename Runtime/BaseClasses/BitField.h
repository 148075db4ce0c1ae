// Runtime/BaseClasses/BitField.h
// A 32-bit layer mask: layer n matches when bit 1 << n is set; layers 32 and above never match.
// Serialized as "BitField" (version 2) holding one UInt32 "m_Bits".
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

struct BitField
{
    UInt32 m_Bits = 0;

    BitField() = default;
    explicit BitField(UInt32 bits) : m_Bits(bits) {}

    bool Matches(int layer) const { return layer >= 0 && layer < 32 && (m_Bits & (1u << layer)) != 0; }
    bool operator==(const BitField& other) const { return m_Bits == other.m_Bits; }

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferSetVersion(transfer, 2);
        transfer.Transfer(m_Bits, "m_Bits", 0);
    }
};
