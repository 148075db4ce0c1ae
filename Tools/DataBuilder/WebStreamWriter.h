// Tools/DataBuilder/WebStreamWriter.h
// Writes a compressed web stream (Runtime/Misc/QueltWebStream.h): the header, then one LZMA body (the
// LZMA SDK's LzmaEnc, stand-alone layout with the real decompressed size) holding the directory and the
// files in the order given. Each level of the level table needs the bytes up to the end of its last
// file: `levelEnds[i]` is the count of files that level i makes complete (one level holding all files
// when empty).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WebStreamFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

// The decompressed body: directory and files.
std::vector<uint8_t> BuildWebStreamBody(const std::vector<WebStreamFile>& files);
// The whole stream around a decompressed body given as it is (directory included), with a level table
// of the bytes each level needs.
bool WriteWebStreamFromBody(const std::vector<uint8_t>& body, const std::vector<uint32_t>& levelNeeds,
                            std::vector<uint8_t>& out, std::string& error);
// The whole stream; false (with `error` set) when the encoder fails.
bool WriteWebStream(const std::vector<WebStreamFile>& files, const std::vector<size_t>& levelEnds,
                    std::vector<uint8_t>& out, std::string& error);
