// Runtime/Camera/CameraRegistration.h
// Registration of this library's engine classes: Camera (20), RenderManager (30) and the abstract
// RenderLayer (67). Call it with the other areas' registration functions, before
// RegisterPlaceholderClasses and Object::InitializeAllClasses (see BaseClassesRegistration.h).
// The classes' InitializeClass (Object::CallInitializeClass) registers the camera's transform-change
// handler and points the screen manager's window-rectangle hook at the render manager.
#pragma once

void RegisterCameraClasses();
