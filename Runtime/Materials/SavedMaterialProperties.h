// `QueltPropertySheet`: the serialized half of a material's properties (its "m_SavedProperties"),
// independent of any shader: texture assignments with their placement, floats, and colours, each
// by property name. The runtime half is a Vorlex::PropertySheet built from the material's shader;
// this module merges a shader's declared defaults into the saved values and pushes saved values
// into a runtime sheet.
//
// Serialized form ("QueltPropertySheet", version 2), three maps in this order: "m_TexEnvs",
// "m_Floats", "m_Colors"; each an SInt32 count, then per entry the name (a string: SInt32 length,
// the characters, zero bytes up to a multiple of 4) and the value. A tex-env is written as
// m_Texture (file ID, path ID), m_Scale (x, y), m_Offset (x, y); its rotation is run-time only.
// Reading empties each map first and keeps the first of two entries with the same name.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>
#include <string>

namespace Vorlex
{
class PropertySheet;
}

// A property name is stored as its text ("FastPropertyName" with one string field "name") and
// interned again on reading.
template <> struct SerializeTraits<Vorlex::FastPropertyName>
{
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(Vorlex::FastPropertyName& data, TransferFunction& transfer)
    {
        std::string name;
        if (!TransferIsReading(transfer))
            name = data.GetName();
        transfer.Transfer(name, "name");
        if (TransferIsReading(transfer))
            data.Init(name.c_str());
    }
};

class QueltPropertySheet
{
public:
    struct QueltTexEnv
    {
        Vector2f m_Scale = Vector2f(1.0f, 1.0f);
        Vector2f m_Offset = Vector2f(0.0f, 0.0f);
        float m_Rotation = 0.0f; // degrees; never saved
        PPtr<Texture> m_Texture;

        static const char* GetTypeString() { return "QueltTexEnv"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_Texture, "m_Texture");
            transfer.Transfer(m_Scale, "m_Scale");
            transfer.Transfer(m_Offset, "m_Offset");
        }
    };

    typedef std::map<Vorlex::FastPropertyName, QueltTexEnv> TexEnvMap;
    typedef std::map<Vorlex::FastPropertyName, float> FloatMap;
    typedef std::map<Vorlex::FastPropertyName, ColorRGBAf> ColorMap;

    // Adds the shader's declared floats, vectors and texture properties whose names this sheet
    // lacks, with the shader's values (a texture property as no texture, with the scale and offset
    // of its declared texture matrix). Saved values stay.
    void AddNewVorlexProps(const Vorlex::PropertySheet& shaderDefaults);
    // Adds every float, colour and tex-env of `other` whose name this sheet lacks.
    void AddNewSerializedProps(const QueltPropertySheet& other);
    // For the names the runtime sheet already has (its shader's declared properties), the runtime
    // sheet takes the saved values; saved names it lacks are ignored and kept here.
    void AssignDefinedPropertiesTo(Vorlex::PropertySheet& sheet) const;

    TexEnvMap& GetTexEnvsMap() { return m_TexEnvs; }
    const TexEnvMap& GetTexEnvsMap() const { return m_TexEnvs; }
    FloatMap& GetFloatsMap() { return m_Floats; }
    const FloatMap& GetFloatsMap() const { return m_Floats; }
    ColorMap& GetColorsMap() { return m_Colors; }
    const ColorMap& GetColorsMap() const { return m_Colors; }
    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

    static const char* GetTypeString() { return "QueltPropertySheet"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TransferSetVersion(transfer, 2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }

private:
    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};
