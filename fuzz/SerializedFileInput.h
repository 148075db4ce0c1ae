// fuzz/SerializedFileInput.h
// The part shared by the fuzz targets whose input is a whole serialized file (as the data builder
// writes them) and that exercise the assets of one class in it, with only that class's area linked.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Object;
class SerializedFile;

// Starts the engine core once: the core's classes, then those `registerClasses` registers, then the
// placeholders. References read from the files resolve to nothing (no persistent manager runs), and the
// console goes to /dev/null (rejections are logged on every run).
void StartSerializedFileInputOnce(void (*registerClasses)());

// The memory a fuzzed file is read from; it must outlive the file.
struct FuzzedFileBlocks
{
    std::vector<std::unique_ptr<UInt8[]>> blocks;
    std::vector<UInt8*> pointers;
};

// Opens the input as a serialized file held in memory blocks (as downloaded files are), the last block
// holding exactly the input's last bytes so that a read past the end is caught; false when the reader
// refuses the file.
bool OpenFuzzedSerializedFile(const uint8_t* data, size_t size, FuzzedFileBlocks& memory,
                              SerializedFile& file);

// Takes the input as OpenFuzzedSerializedFile does. Every listed object of
// class `classID` (or a class derived from it) is read, woken as a loaded object is (the loading
// thread's step, then the main thread's with kDidLoadFromDisk), handed to `use` and unloaded again.
void ForEachLoadedObject(const uint8_t* data, size_t size, int classID, void (*use)(Object& object));
