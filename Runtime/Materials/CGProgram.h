// Runtime/Materials/CGProgram.h
// `CGProgram` (class 109, a TextAsset): a shader program kept as an asset. Beside the text asset's
// text and path it holds two strings of its own: the program's text, and the name of the class that
// stands for it, which GetScriptClassName answers. This device runs no GPU programs, so a program
// asset is data only: loaded, written by the data builder, never compiled.
// Serialized after the TextAsset fields: "m_ProgramText", then "m_ProgramClassName" (both strings).
#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include <string>

class CGProgram : public TextAsset
{
    REGISTER_DERIVED_CLASS(CGProgram, TextAsset)
    DECLARE_OBJECT_SERIALIZE(CGProgram)
public:
    CGProgram(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode) {}

    std::string GetScriptClassName() const override { return m_ProgramClassName; }
    const std::string& GetProgramText() const { return m_ProgramText; }
    void SetProgramText(const std::string& text) { m_ProgramText = text; }
    void SetProgramClassName(const std::string& name) { m_ProgramClassName = name; }

private:
    std::string m_ProgramText;
    std::string m_ProgramClassName;
};

template <class TransferFunction> void CGProgram::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ProgramText, "m_ProgramText", kHintBit0);
    transfer.Transfer(m_ProgramClassName, "m_ProgramClassName", kHintBit0);
}
