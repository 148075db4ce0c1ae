// Registration of the classes of shader assets, the shader name map, materials and shader program
// assets (Shader 48, ScriptMapper 94, Material 21, CGProgram 109), called by executables and tests after the
// registrations of the areas below (RegisterBaseClassesClasses, RegisterGraphicsClasses) and before
// RegisterPlaceholderClasses / Object::InitializeAllClasses (see BaseClassesRegistration.h). Also
// fills the shader runtime's findShader hook (RegisterShaderNameLookup).
#pragma once

void RegisterMaterialsClasses();
