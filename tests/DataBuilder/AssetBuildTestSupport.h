// Shared pieces of the texture and mesh build tests: projects built against the Assets folder (where
// the test pictures are), and the one object of a built shared-asset file read back.
#pragma once
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include <string>

// {"files": [{"file": "sharedassets0.assets", "objects": [<objects>]}]}, built with Assets/ as the
// project folder (or `folder` when given).
DataBuildResult BuildAssets(const std::string& objects, const std::string& folder = std::string());

// The object at file ID 2 (the first after the PreloadData's place) of the built shared-asset file.
template <class T> LoadedObject<T> ReadFirstAsset(const DataBuildResult& result, BuiltFileReader& reader)
{
    const BuiltDataFile* file = FindBuiltFile(result, "sharedassets0.assets");
    if (file == nullptr || !reader.Open(file->bytes, "sharedassets0.assets"))
        return LoadedObject<T>();
    return LoadedObject<T>(reader.Read<T>(2));
}

// Whether some error of the build contains `text`.
bool HasError(const DataBuildResult& result, const std::string& text);
