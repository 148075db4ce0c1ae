/*
 * Fills in the parse records: literal or property-named values, vertex channel bindings, GPU
 * program parameters and declared properties. Bindings go through one method that keeps the
 * channel table and its two bit maps in step, whether a pair comes from a checked declaration or
 * from a merge. Parameters land in a place that depends on what the sub-program already holds, so
 * declaration order matters. Property adders share one builder and append, so the list keeps the
 * order of the calls and does not look for duplicate names.
 */
#include "External/vorlex/ParserRecords.h"

#include "External/vorlex/ShaderErrors.h"
#include "Runtime/Utilities/StringUtilities.h"

void ParserVectorValue::SetValue(const ParserFloatValue& x, const ParserFloatValue& y,
                                 const ParserFloatValue& z, const ParserFloatValue& w)
{
    m_X = x;
    m_Y = y;
    m_Z = z;
    m_W = w;
    // Without this reset a vector that once named a property would still count as a reference, and
    // the four components just stored would not.
    m_Name = -1;
}

void ParserVectorValue::SetValue(const ParserFloatValue& x, const ParserFloatValue& y,
                                 const ParserFloatValue& z)
{
    SetValue(x, y, z, ParserFloatValue(1.0f, -1));
}

void ParserVectorValue::SetValue(float x, float y, float z, float w)
{
    // Each number is wrapped with name -1, which marks it as a literal, so this overload and the
    // three-component one both end in the four-component setter.
    SetValue(ParserFloatValue(x, -1), ParserFloatValue(y, -1), ParserFloatValue(z, -1),
             ParserFloatValue(w, -1));
}

bool CheckChannelBinding(int channel, int component)
{
    // Tested before the channel, so the generic attributes accept whatever channel is given, even
    // the unknown one: channel -1 with component 13 passes, channel -1 with component 4 does not.
    if (component >= 13 && component <= 28)
        return true;
    // Channel and component codes are numbered differently: normal is channel 1 but component 3,
    // while colour is 2 in both.
    switch (channel)
    {
    case 0:
        return component == 1;
    case 1:
        return component == 3;
    case 2:
        return component == 2;
    // Both texture coordinate channels and the tangent may feed any texture coordinate component,
    // 4 to 12.
    case 3:
    case 4:
    case 5:
        return component >= 4 && component <= 12;
    default:
        return false;
    }
}

ParserBindChannels::ParserBindChannels()
{
    for (int& channel : m_Channels)
        channel = -1;
}

void ParserBindChannels::Bind(int channel, int component, bool check, ShaderErrors* errors)
{
    // The check comes before the range test, so a refused pair is reported even when its component
    // is out of range; with a null `errors` it is dropped silently.
    if (check && !CheckChannelBinding(channel, component))
    {
        if (errors != nullptr)
            errors->AddShaderError(Format("Invalid channel binding (%d to %d)", channel, component), 0, false,
                                   false);
        return;
    }
    // Guards the array index and the shift below for unchecked calls too; the highest component,
    // 28, still fits the 32-bit map.
    if (component < 0 || component >= kParserVertexComponentCount)
        return;
    m_Channels[component] = channel;
    m_TargetMap |= 1u << component;
    // An unknown channel (-1) is stored but marks no channel as used.
    if (channel >= 0 && channel < 32)
        m_SourceMap |= 1u << channel;
}

void ParserBindChannels::MergeWith(const ParserBindChannels& other)
{
    for (int component = 0; component < kParserVertexComponentCount; ++component)
    {
        // Entries of `other` replace those already bound to the same component, while components
        // it leaves unbound keep their present channel.
        if (other.m_Channels[component] != -1)
            Bind(other.m_Channels[component], component, false, nullptr);
    }
}

void ParserSubProgram::AddVectorParam(const std::string& name, int index, int dimension)
{
    ParserVectorParam param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_Dimension = dimension;
    // The last buffer counts as the open one: a parameter added before the first buffer goes to
    // the sub-program's own list, one added after it goes into the newest buffer.
    if (!m_ConstantBuffers.empty())
        m_ConstantBuffers.back().m_VectorParams.push_back(param);
    else
        m_VectorParams.push_back(param);
}

void ParserSubProgram::AddMatrixParam(const std::string& name, int index, int rowCount)
{
    ParserMatrixParam param;
    param.m_Name = name;
    param.m_Index = index;
    param.m_RowCount = rowCount;
    if (!m_ConstantBuffers.empty())
        m_ConstantBuffers.back().m_MatrixParams.push_back(param);
    else
        m_MatrixParams.push_back(param);
}

namespace
{
// Leaves m_Texture at its defaults; only the texture adder overwrites it.
ParserProperty MakeProperty(const std::string& name, const std::string& description,
                            ParserProperty::Type type, float x, float y, float z, float w)
{
    ParserProperty property;
    property.m_Name = name;
    property.m_Description = description;
    property.m_Type = type;
    property.m_Values[0] = x;
    property.m_Values[1] = y;
    property.m_Values[2] = z;
    property.m_Values[3] = w;
    return property;
}
} // namespace

void ParserProperties::AddFloatProperty(const std::string& name, const std::string& description, float value)
{
    m_Properties.push_back(MakeProperty(name, description, ParserProperty::kFloat, value, 0, 0, 0));
}

void ParserProperties::AddRangeProperty(const std::string& name, const std::string& description, float value,
                                        float min, float max)
{
    // The default comes first and the limits follow, so a range from 0 to 1 with default 0.5 is
    // stored as 0.5, 0, 1, 0. The default is not clamped to the limits.
    m_Properties.push_back(MakeProperty(name, description, ParserProperty::kRange, value, min, max, 0));
}

void ParserProperties::AddColorProperty(const std::string& name, const std::string& description, float x,
                                        float y, float z, float w)
{
    m_Properties.push_back(MakeProperty(name, description, ParserProperty::kColor, x, y, z, w));
}

void ParserProperties::AddVectorProperty(const std::string& name, const std::string& description, float x,
                                         float y, float z, float w)
{
    m_Properties.push_back(MakeProperty(name, description, ParserProperty::kVector, x, y, z, w));
}

void ParserProperties::AddTextureProperty(const std::string& name, const std::string& description,
                                          const ParserTextureProperty& texture)
{
    ParserProperty property = MakeProperty(name, description, ParserProperty::kTexture, 0, 0, 0, 0);
    property.m_Texture = texture;
    m_Properties.push_back(property);
}
