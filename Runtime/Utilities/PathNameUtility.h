// Runtime/Utilities/PathNameUtility.h
// Pure string helpers for path names. Paths use '/' as separator on every platform; nothing here
// touches the file system. Extensions are the text after the last '.' of the last component.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Joins two path pieces with exactly one '/' at the joint; an empty piece yields the other one.
std::string AppendPathName(std::string_view base, std::string_view component);
// `path` + "." + `extension`, or `path` alone when the extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last '.' when that '.' lies in the last component; else empty.
std::string GetPathNameExtension(std::string_view path);
// The path without its extension and its '.'; unchanged when there is no extension.
std::string DeletePathNameExtension(std::string_view path);
// The text after the last '/'; the whole path when there is none.
std::string GetLastPathNameComponent(std::string_view path);
// The text before the last '/'; empty when there is none.
std::string DeleteLastPathNameComponent(std::string_view path);
// True when `path` begins with `prefix` (ASCII case-insensitive) as whole components: the prefix is
// empty, equals the path, or is followed in the path by '/'.
bool StartsWithPath(std::string_view path, std::string_view prefix);
// Every '\' becomes '/'.
std::string ConvertSeparatorsToQuelt(std::string_view path);
// '/' is this platform's separator, so the path is returned unchanged.
std::string ConvertSeparatorsToPlatform(std::string_view path);
// The non-empty pieces between separators, in order.
std::vector<std::string> FindSeparatedPathComponents(std::string_view path, char separator);
