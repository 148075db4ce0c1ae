// Runtime/BaseClasses/TextAsset.h
// A text (or raw bytes) with its path; the base of shaders, shader programs and script assets.
// Serialized after m_Name: "m_Script", then "m_PathName" (both strings, kHintBit0).
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include <string>

class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE(TextAsset)
public:
    TextAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    // Stores the text. When the scripting host does not accept it as a UTF-8 string and the text is
    // not declared binary, only the bytes 0-126 are kept, in order. Answers true.
    virtual bool SetScript(const std::string& script, bool actuallyContainsBinaryData);
    virtual bool SetScript(const std::string& script) { return SetScript(script, false); }
    // The empty string for a plain text asset.
    virtual std::string GetScriptClassName() const { return std::string(); }

    // Stores the text unchanged.
    void SetScriptDontDirty(const std::string& script) { m_Script = script; }
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

protected:
    std::string m_Script;
    std::string m_PathName;
};

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script", kHintBit0);
    transfer.Transfer(m_PathName, "m_PathName", kHintBit0);
}
