/*
 * Makes the classes of this area known in one call; the closing name-lookup step only fills a
 * hook, so no ScriptMapper object has to exist yet.
 */
#include "Runtime/Materials/MaterialsRegistration.h"

#include "Runtime/Materials/CGProgram.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"

int RegisterClass_Shader();
int RegisterClass_ScriptMapper();
int RegisterClass_CGProgram();
namespace Quelt
{
int RegisterClass_Material();
}

void RegisterMaterialsClasses()
{
    Quelt::RegisterClass_Material();
    RegisterClass_Shader();
    RegisterClass_ScriptMapper();
    RegisterClass_CGProgram();
    RegisterShaderNameLookup();
}
