// Runtime/GUI/CopyBuffer.h
// The text editor's process-wide clipboard (UTF-8). It stays inside the engine: nothing is exchanged
// with the system's pasteboard. Empty at start-up. Main thread only.
#pragma once
#include <string>

std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);
