// External/vorlex/ParserRecords.h
// The records one parse of a shader text produces: declared properties, sub-shaders with their
// passes and inherited render state, texture stages, GPU program declarations, fallback and
// dependencies. The shader builder turns them into runtime objects and then frees them.
//
// Property names inside these records are FastPropertyName indices (-1 when none), obtained through
// Vorlex::ResolvePropertyName; tag keys and values are tag IDs (GetShaderTagID). Parents own their
// children: a shader its sub-shaders, a sub-shader its passes, a pass its programs, a program its
// sub-programs.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

// Tag ID -> tag-value ID.
typedef std::map<int, int> ParserTagMap;

// A float that is either a literal (m_Name -1) or refers to a property (then m_Value is 0).
struct ParserFloatValue
{
    float m_Value = 0.0f;
    int m_Name = -1;

    ParserFloatValue() = default;
    ParserFloatValue(float value, int name) : m_Value(value), m_Name(name) {}
};

// Four components, or a whole vector named by a property (m_Name not -1).
struct ParserVectorValue
{
    ParserFloatValue m_X, m_Y, m_Z, m_W;
    int m_Name = -1;

    // The setters always clear the whole-vector name.
    void SetValue(const ParserFloatValue& x, const ParserFloatValue& y, const ParserFloatValue& z,
                  const ParserFloatValue& w);
    // w becomes the literal 1.
    void SetValue(const ParserFloatValue& x, const ParserFloatValue& y, const ParserFloatValue& z);
    void SetValue(float x, float y, float z, float w);
};

// Vertex component codes: 1 vertex, 2 colour, 3 normal, 4 texture coordinate, 5-12 texture
// coordinates 0-7, 13-28 attributes 0-15. Shader channel codes: 0 vertex, 1 normal, 2 colour,
// 3 texture coordinate 0, 4 texture coordinate 1, 5 tangent; -1 unknown.
enum
{
    kParserVertexComponentCount = 29
};

// Whether `BindChannels` may bind the channel to the component.
bool CheckChannelBinding(int channel, int component);

struct ParserBindChannels
{
    int m_Channels[kParserVertexComponentCount]; // indexed by vertex component; -1 when unbound
    uint32_t m_TargetMap = 0;                    // bit per bound component
    uint32_t m_SourceMap = 0;                    // bit per channel used

    ParserBindChannels();
    // With `check`, a pair CheckChannelBinding refuses adds "Invalid channel binding (%d to %d)" to
    // `errors` (line 0) and binds nothing. Components outside 0-28 are ignored.
    void Bind(int channel, int component, bool check, ShaderErrors* errors);
    // Binds every entry of `other` that is not -1, without check.
    void MergeWith(const ParserBindChannels& other);
};

// The render state in force at some point of the parse; every block starts from a copy of the
// state around it. Root values come from the shader builder; construction zeroes everything.
struct ParserShaderState
{
    std::string m_Name;         // pass name, upper-cased
    int m_DepthCompare = 0;     // compare function code, 0 = test off
    int m_AlphaTestCompare = 0; // 0 = alpha test off
    ParserFloatValue m_AlphaTestReference;
    ParserFloatValue m_Shininess;
    int m_Cull = 0; // 0 off, 1 front, 2 back
    bool m_DepthWrite = false;
    bool m_Lighting = false;
    bool m_AlphaToMask = false;
    int m_BlendSource = 0; // blend factor codes 0-14
    int m_BlendDestination = 0;
    int m_AlphaBlendSource = 0;
    int m_AlphaBlendDestination = 0;
    int m_ColorMask = 0; // R 8, G 4, B 2, A 1
    ParserVectorValue m_Color;
    ParserVectorValue m_Diffuse;
    ParserVectorValue m_Ambient;
    ParserVectorValue m_Specular;
    ParserVectorValue m_Emission;
    bool m_SeparateSpecular = false;
    ParserFloatValue m_FogStart;
    ParserFloatValue m_FogEnd;
    ParserFloatValue m_FogDensity;
    ParserVectorValue m_FogColor;
    int m_FogMode = 0; // -1 global, 0 off, 1 linear, 2 exp, 3 exp2
    float m_OffsetFactor = 0.0f;
    float m_OffsetUnits = 0.0f;
    int m_ColorMaterial = 0; // 0 none, 1 emission, 2 ambient and diffuse
    ParserBindChannels m_BindChannels;
    ParserTagMap m_Tags;
    int m_LOD = 0;
};

// One texture stage of a pass.
struct ParserSetTexture
{
    int m_TextureName = -1;
    int m_MatrixName = -1;
    // Combiner words: bits 0-7 last source, 8-15 operation, 16-23 first source, 24-31 scale.
    uint32_t m_ColorCombiner = 0x01010000;
    uint32_t m_AlphaCombiner = 0x01050004;
    ParserVectorValue m_ConstantColor;
    bool m_HasConstantColor = false;
};

struct ParserVectorParam
{
    std::string m_Name;
    int m_Index = 0;
    int m_Dimension = 0;
};

struct ParserMatrixParam
{
    std::string m_Name;
    int m_Index = 0;
    int m_RowCount = 4;
};

struct ParserTextureParam
{
    std::string m_Name;
    int m_Index = 0;
    int m_Dimension = 0;
};

struct ParserConstantBuffer
{
    std::string m_Name;
    int m_Size = 0;
    std::vector<ParserVectorParam> m_VectorParams;
    std::vector<ParserMatrixParam> m_MatrixParams;
};

struct ParserConstantBufferBinding
{
    std::string m_Name;
    int m_Index = 0;
};

// One implementation of a GPU program.
struct ParserSubProgram
{
    std::string m_ProgramText;
    ParserBindChannels m_BindChannels;
    uint32_t m_KeywordMask = 0; // bit i for shader keyword index i
    std::vector<ParserVectorParam> m_VectorParams;
    std::vector<ParserMatrixParam> m_MatrixParams;
    std::vector<ParserTextureParam> m_TextureParams;
    std::vector<ParserConstantBuffer> m_ConstantBuffers;
    std::vector<ParserConstantBufferBinding> m_ConstantBufferBindings;

    // Append to the last constant buffer when one was declared, else to the own lists.
    void AddVectorParam(const std::string& name, int index, int dimension);
    void AddMatrixParam(const std::string& name, int index, int rowCount);
};

struct ParserProgram
{
    std::vector<std::unique_ptr<ParserSubProgram>> m_SubPrograms;
};

struct ParserBasePass
{
    enum PassType
    {
        kPassNormal = 0,
        kPassUsePass = 1,
        kPassGrabPass = 2
    };

    explicit ParserBasePass(PassType type) : m_PassType(type) {}
    virtual ~ParserBasePass() = default;

    PassType m_PassType;
};

struct ParserPass : ParserBasePass
{
    ParserPass() : ParserBasePass(kPassNormal) {}

    ParserShaderState m_State;
    std::vector<ParserSetTexture> m_TextureStages;
    // Indexed by program type: 1 vertex ("vp"), 2 fragment ("fp"); slot 0 stays empty.
    std::unique_ptr<ParserProgram> m_Programs[3];
};

struct ParserUsePass : ParserBasePass
{
    explicit ParserUsePass(const std::string& reference)
        : ParserBasePass(kPassUsePass), m_Reference(reference)
    {
    }

    std::string m_Reference; // "Shader/PASSNAME", as written
};

struct ParserGrabPass : ParserBasePass
{
    ParserGrabPass() : ParserBasePass(kPassGrabPass) {}

    std::string m_Name; // upper-cased
    ParserTagMap m_Tags;
};

struct ParserSubShader
{
    std::vector<std::unique_ptr<ParserBasePass>> m_Passes;
    ParserTagMap m_Tags;
    int m_LOD = 0;
};

struct ParserTextureProperty
{
    std::string m_MatrixName;         // empty when none
    std::string m_DefaultTextureName; // "white", ...
    int m_Dimension = 5;              // texture dimension code; 5 "any"
    int m_TexGenMode = 0;
};

struct ParserProperty
{
    enum Type
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4
    };

    std::string m_Name;
    std::string m_Description;
    Type m_Type = kFloat;
    // Colour and vector: all four; float: the first; range: default, minimum, maximum.
    float m_Values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ParserTextureProperty m_Texture;
};

struct ParserProperties
{
    std::vector<ParserProperty> m_Properties;

    void AddFloatProperty(const std::string& name, const std::string& description, float value);
    void AddRangeProperty(const std::string& name, const std::string& description, float value, float min,
                          float max);
    void AddColorProperty(const std::string& name, const std::string& description, float x, float y, float z,
                          float w);
    void AddVectorProperty(const std::string& name, const std::string& description, float x, float y, float z,
                           float w);
    void AddTextureProperty(const std::string& name, const std::string& description,
                            const ParserTextureProperty& texture);
};

struct ParserShader
{
    ParserProperties m_Properties;
    std::vector<std::unique_ptr<ParserSubShader>> m_SubShaders;
    std::string m_Name;
    std::string m_FallbackName;                                      // empty when none
    std::vector<std::pair<std::string, std::string>> m_Dependencies; // (dependency name, shader name)
    bool m_FallbackOff = false;
};
