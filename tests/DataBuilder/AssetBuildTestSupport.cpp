/*
 * Wraps object descriptions into a project with a single shared-asset file and builds it, using
 * the compiled-in Assets folder when none is given; errors are matched by substring.
 */
#include "tests/DataBuilder/AssetBuildTestSupport.h"

DataBuildResult BuildAssets(const std::string& objects, const std::string& folder)
{
    const std::string project =
        R"({ "files": [ { "file": "sharedassets0.assets", "objects": [ )" + objects + " ] } ] }";
    return BuildData(project, "assets.json", folder.empty() ? std::string(QUELT_ASSETS_FOLDER) : folder);
}

bool HasError(const DataBuildResult& result, const std::string& text)
{
    for (const std::string& error : result.errors)
        if (error.find(text) != std::string::npos)
            return true;
    return false;
}
