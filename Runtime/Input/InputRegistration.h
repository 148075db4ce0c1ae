// Runtime/Input/InputRegistration.h
// Registration of this library's engine classes: InputManager (13) and QualitySettings (47). Call it
// with the other areas' registration functions, before RegisterPlaceholderClasses (whose rows for
// these classes then stay unused) and Object::InitializeAllClasses (see BaseClassesRegistration.h).
#pragma once

void RegisterInputClasses();

// This library's entries of the level loader's table: the input reset and the quality settings'
// application after a load. Fills only these; the player's start-up calls it.
void InstallInputHooks();
