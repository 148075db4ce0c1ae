// Runtime/Filters/Mesh/MeshRegistration.h
// Registration of the mesh area's class (Mesh 43), called by executables and tests after
// RegisterBaseClassesClasses and before RegisterPlaceholderClasses / Object::InitializeAllClasses (see
// BaseClassesRegistration.h). Also fills the mesh's entry of the engine core's rendering services (a
// mesh's local bounds), leaving the other entries as they are.
#pragma once

void RegisterMeshClasses();
// The rendering-service entry alone (call again after the table was reset).
void InstallMeshServiceHooks();
