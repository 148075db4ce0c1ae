/*
 * Joins, splits and compares path strings by looking at separators and dots, returning new strings
 * that do not refer to the caller's buffer. The two extension functions share one dot search, so
 * they agree on where an extension starts. Letter case is ignored only in the prefix test.
 */
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// ASCII-only lowering: bytes 128-255 stay as they are, like the engine's other string helpers.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Index of the '.' that starts the extension, or npos.
size_t FindExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    // A dot before the last '/' belongs to a directory name: in "a.b/c" the dot is at 1 and the
    // slash at 3, so there is no extension.
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}
} // namespace

std::string AppendPathName(std::string_view base, std::string_view component)
{
    if (base.empty())
        return std::string(component);
    if (component.empty())
        return std::string(base);

    // Both pieces are non-empty here, which back() and front() require.
    const bool baseSlash = base.back() == '/';
    const bool componentSlash = component.front() == '/';
    std::string result(base);
    // Drops one of the two slashes: "a/" and "/b" give "a/b".
    if (baseSlash && componentSlash)
        result.append(component.substr(1));
    else if (baseSlash || componentSlash)
        result.append(component);
    else
    {
        result.push_back('/');
        result.append(component);
    }
    return result;
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (extension.empty())
        return result;
    // The dot is added unconditionally, so the extension is passed without one: "a" and "txt" give
    // "a.txt".
    result.push_back('.');
    result.append(extension);
    return result;
}

std::string GetPathNameExtension(std::string_view path)
{
    const size_t dot = FindExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string();
    // For "a." this is empty, just as for a path with no dot, yet DeletePathNameExtension still
    // strips that dot.
    return std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    const size_t dot = FindExtensionDot(path);
    if (dot == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    // A path ending in '/' gives an empty string, since nothing follows the last slash.
    return std::string(path.substr(slash + 1));
}

std::string DeleteLastPathNameComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string();
    // "/a" gives an empty string, the same answer as a path without a slash.
    return std::string(path.substr(0, slash));
}

bool StartsWithPath(std::string_view path, std::string_view prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (LowerAscii(path[i]) != LowerAscii(prefix[i]))
            return false;
    }
    if (prefix.empty() || path.size() == prefix.size())
        return true;
    // The path is longer than the prefix here, so the index is valid. This test keeps "Assets"
    // from matching "AssetsOld/x", where the next character is 'O'.
    return path[prefix.size()] == '/';
}

std::string ConvertSeparatorsToQuelt(std::string_view path)
{
    std::string result(path);
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::string ConvertSeparatorsToPlatform(std::string_view path)
{
    return std::string(path);
}

std::vector<std::string> FindSeparatedPathComponents(std::string_view path, char separator)
{
    std::vector<std::string> components;
    size_t start = 0;
    // Each round takes the text up to the next separator, or to the end. With '/', "a//b" yields
    // "a", then an empty piece at index 2 that is skipped, then "b"; start becomes 5, past the
    // size of 4, and the loop ends.
    while (start <= path.size())
    {
        size_t end = path.find(separator, start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}
