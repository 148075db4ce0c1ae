/*
 * Moves property values between a material's saved maps and a runtime sheet. The two merging
 * methods rely on map insertion leaving an existing key alone, so a value already saved wins over
 * an incoming one. The assigning method runs the other way and overwrites, but only under names
 * the runtime sheet already holds.
 */
#include "Runtime/Materials/SavedMaterialProperties.h"

#include "Runtime/Shaders/PropertySheet.h"

#include <vector>

using Vorlex::FastPropertyName;

void QueltPropertySheet::AddNewVorlexProps(const Vorlex::PropertySheet& shaderDefaults)
{
    for (const Vorlex::PropertySheet::Floats::value_type& entry : shaderDefaults.GetFloatsMap())
        m_Floats.insert(std::make_pair(entry.first, entry.second));
    for (const Vorlex::PropertySheet::Vectors::value_type& entry : shaderDefaults.GetVectorsMap())
    {
        const Vector4f& v = entry.second;
        m_Colors.insert(std::make_pair(entry.first, ColorRGBAf(v.x, v.y, v.z, v.w)));
    }
    for (const Vorlex::PropertySheet::TexEnvs::value_type& entry : shaderDefaults.GetTexEnvsMap())
    {
        if (m_TexEnvs.find(entry.first) != m_TexEnvs.end())
            continue;
        QueltTexEnv texEnv;
        if (entry.second.texEnv)
        {
            // The scale sits on the diagonal and the offset in elements 12 and 13: a matrix
            // scaling by (2, 3) and moving by (0.5, 0.25) gives m_Scale (2, 3) and m_Offset (0.5,
            // 0.25). Without a texEnv, the defaults (1, 1) and (0, 0) stay.
            const Matrix4x4f& matrix = entry.second.texEnv->GetMatrix().val;
            texEnv.m_Scale = Vector2f(matrix[0], matrix[5]);
            texEnv.m_Offset = Vector2f(matrix[12], matrix[13]);
        }
        m_TexEnvs.insert(std::make_pair(entry.first, texEnv));
    }
}

void QueltPropertySheet::AddNewSerializedProps(const QueltPropertySheet& other)
{
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
}

void QueltPropertySheet::AssignDefinedPropertiesTo(Vorlex::PropertySheet& sheet) const
{
    // The names are collected first: setting a texture may add its texel-size companion vector.
    std::vector<FastPropertyName> names;
    for (const Vorlex::PropertySheet::Floats::value_type& entry : sheet.GetFloatsMap())
        names.push_back(entry.first);
    for (FastPropertyName name : names)
    {
        const FloatMap::const_iterator saved = m_Floats.find(name);
        if (saved != m_Floats.end())
            sheet.SetFloat(name, saved->second);
    }

    names.clear();
    for (const Vorlex::PropertySheet::Vectors::value_type& entry : sheet.GetVectorsMap())
        names.push_back(entry.first);
    for (FastPropertyName name : names)
    {
        const ColorMap::const_iterator saved = m_Colors.find(name);
        if (saved != m_Colors.end())
        {
            const float value[4] = {saved->second.r, saved->second.g, saved->second.b, saved->second.a};
            sheet.SetVector(name, value);
        }
    }

    // Textures come after vectors: in the reverse order, a texel-size vector added by a texture
    // would be among the collected names, and a saved colour of that name would overwrite it.
    names.clear();
    for (const Vorlex::PropertySheet::TexEnvs::value_type& entry : sheet.GetTexEnvsMap())
        names.push_back(entry.first);
    for (FastPropertyName name : names)
    {
        const TexEnvMap::const_iterator saved = m_TexEnvs.find(name);
        if (saved == m_TexEnvs.end())
            continue;
        const QueltTexEnv& texEnv = saved->second;
        // A reference that does not resolve gives null, and the call is still made so that the
        // saved scale, offset and rotation are handed over.
        Texture* texture = dynamic_pptr_cast<Texture*>(texEnv.m_Texture);
        sheet.SetTextureWithPlacement(name, texture, texEnv.m_Scale, texEnv.m_Offset, Vector2f(0.0f, 0.0f),
                                      texEnv.m_Rotation);
    }
}
