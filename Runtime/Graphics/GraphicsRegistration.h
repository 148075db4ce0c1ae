// Registration of the rendering area's classes (Texture 27, Texture2D 28, Cubemap 89), called by executables
// and tests after RegisterBaseClassesClasses and before RegisterPlaceholderClasses /
// Object::InitializeAllClasses (see BaseClassesRegistration.h). Also installs the texture services
// the shader runtime asks for (its own entries of the shader runtime's hooks).
#pragma once

void RegisterGraphicsClasses();

// The textures' entries of the quality settings' table (anisotropy, master texture limit), the
// preload manager's upload of loaded textures, and the texture reload from disk. Fills only these
// entries; the player's start-up calls it.
void InstallTextureHooks();
