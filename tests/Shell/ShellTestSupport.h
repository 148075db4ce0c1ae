// Shared set-up of the shell and settings tests: the class registry, byte streams of objects, log
// capture, and a scratch folder.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "tests/Support/LogCapture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ShellTest
{
// Registers the engine's classes once per process (the settings classes before the placeholders).
void EnsureClassesRegistered();

std::vector<uint8_t> WriteObjectBytes(Object& object);
// Reads the bytes into the object; answers false when the read ran past the end.
bool ReadObjectBytes(Object& object, std::vector<uint8_t> bytes);

// Builds a streamed-binary byte sequence by hand (little endian, strings with count and alignment).
class ByteBuilder
{
public:
    ByteBuilder& Int(int32_t value);
    ByteBuilder& Byte(uint8_t value);
    ByteBuilder& String(const std::string& text);
    ByteBuilder& Align();
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

using ::LogCapture;

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& Path() const { return m_Path; }
    void WriteFile(const std::string& relativePath, const std::string& contents = "x") const;

private:
    std::string m_Path;
};
} // namespace ShellTest
