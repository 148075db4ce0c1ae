/*
 * Resolves state values at the moment they are needed: a valid name is looked up through
 * shaderprops, otherwise the stored literal is used.
 */
#include "Runtime/Shaders/ShaderValues.h"

#include "Runtime/Shaders/PropertySheet.h"

namespace Vorlex
{
float FloatVal::ToFloat(const PropertySheet* sheet) const
{
    return name.IsValid() ? shaderprops::GetFloat(sheet, name) : val;
}

void VectorVal::Set(const FloatVal& x, const FloatVal& y, const FloatVal& z, const FloatVal& w)
{
    val[0] = x;
    val[1] = y;
    val[2] = z;
    val[3] = w;
    // Clears any whole-vector name, which would otherwise hide the new components.
    name = FastPropertyName();
}

void VectorVal::Set(float x, float y, float z, float w)
{
    Set(FloatVal(x), FloatVal(y), FloatVal(z), FloatVal(w));
}

Vector4f VectorVal::Get(const PropertySheet* sheet) const
{
    if (name.IsValid())
        return shaderprops::GetVector(sheet, name);
    return Vector4f(val[0].ToFloat(sheet), val[1].ToFloat(sheet), val[2].ToFloat(sheet),
                    val[3].ToFloat(sheet));
}

const Matrix4x4f& MatrixVal::GetValue(const PropertySheet* sheet) const
{
    // Hands out a reference, so a caller that wants to modify the result must copy it first, as
    // TexEnv::PrepareData does.
    return name.IsValid() ? shaderprops::GetMatrix(sheet, name) : val;
}
} // namespace Vorlex
