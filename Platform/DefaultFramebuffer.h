// Platform/DefaultFramebuffer.h
// The framebuffer the graphics device binds to draw to the screen. The handheld's screen is never
// framebuffer 0: the application shell renders into a framebuffer object of its own (the
// multisample one while multisampling is active, else the plain one) and sets this name whenever it
// makes or switches that surface. Main thread only.
#pragma once

extern unsigned int gDefaultFBO;
