/*
 * Holds the screen framebuffer's name, 0 until it is set.
 */
#include "Platform/DefaultFramebuffer.h"

unsigned int gDefaultFBO = 0;
