/*
 * Reads an object's fields from JSON, driven by the code that visits them. A stack of frames
 * follows the nesting: EnterField and the Push methods add a frame, the Read methods work on the
 * node of the top frame, and the frame's path names the field in messages. Errors are collected
 * rather than thrown, so reading goes on after a bad value, and Finish tells whether all went
 * well. Each frame also notes which names were asked for and found, which is how misspelled fields
 * are caught.
 */
#include "Tools/DataBuilder/JSONRead.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace
{
// "object", "array", "string", ... for messages.
std::string DescribeNode(const json& node)
{
    // Integers are tested first because is_number is true for them as well.
    if (node.is_number_integer())
        return "the integer " + node.dump();
    if (node.is_number())
        return "the number " + node.dump();
    return std::string(node.type_name());
}

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
    {
        if (!joined.empty())
            joined += ", ";
        joined += name;
    }
    return joined.empty() ? "none" : joined;
}
} // namespace

// Keeps a pointer to the JSON, which must outlive the reader. The resolver may be null; then every
// reference except null is an error.
JSONRead::JSONRead(const json& fields, JSONReferenceResolver* resolver, std::string context)
    : m_Resolver(resolver), m_Context(std::move(context))
{
    Frame root;
    root.node = &fields;
    m_Frames.push_back(std::move(root));
    if (!fields.is_object())
        Error("\"fields\" must be an object, not " + DescribeNode(fields));
}

// Takes the path from the top frame, so it must be called before the frame of the faulty value is
// popped.
void JSONRead::Error(const std::string& message)
{
    const std::string& path = m_Frames.back().path;
    if (path.empty())
        m_Errors.push_back(m_Context + ": " + message);
    else
        m_Errors.push_back(m_Context + ", field \"" + path + "\": " + message);
}

// Pushes a frame only when it returns true, so leave the field only then. On false the caller's
// value keeps its default: an absent member of an object is no error.
bool JSONRead::EnterField(const char* name)
{
    Frame& frame = m_Frames.back();
    const json& node = *frame.node;
    std::string path = frame.path.empty() ? std::string(name) : frame.path + "." + name;
    if (node.is_object())
    {
        // Noted even when the member is absent, since the unknown-field message lists all names
        // the type asked for.
        frame.asked.push_back(name);
        auto found = node.find(name);
        if (found == node.end())
            return false;
        frame.visited.insert(name);
        Frame child;
        child.node = &*found;
        child.path = std::move(path);
        m_Frames.push_back(std::move(child));
        return true;
    }
    if (node.is_array())
    {
        // Positional form: the values follow the order in which the type visits its fields.
        const size_t position = frame.nextPosition++;
        if (position >= node.size())
        {
            // Reported only for the first missing value. With 3 values for a type of 5 fields, the
            // fourth call finds position 3 equal to the size and reports; the fifth finds 4 and
            // stays silent.
            if (position == node.size())
                Error(std::to_string(node.size()) + " values are given; the type takes more (\"" + name +
                      "\" is missing)");
            return false;
        }
        Frame child;
        child.node = &node[position];
        child.path = std::move(path);
        m_Frames.push_back(std::move(child));
        return true;
    }
    // Not a composite node (reported when it was entered).
    return false;
}

// The index must lie below the count that BeginArray gave for this node; it is not checked here.
void JSONRead::PushElement(size_t index)
{
    const Frame& frame = m_Frames.back();
    Frame child;
    child.node = &(*frame.node)[index];
    child.path = frame.path + "[" + std::to_string(index) + "]";
    m_Frames.push_back(std::move(child));
}

// The key must be a member of the top node, as the result of find is dereferenced directly. The
// parent's visited set is not changed.
void JSONRead::PushMember(const std::string& key)
{
    const Frame& frame = m_Frames.back();
    Frame child;
    child.node = &*frame.node->find(key);
    child.path = frame.path + "[\"" + key + "\"]";
    m_Frames.push_back(std::move(child));
}

// Checks the node without pushing a frame; the fields are then entered from the current one.
bool JSONRead::BeginComposite()
{
    const json& node = Top();
    if (node.is_object() || node.is_array())
        return true;
    Error("expects an object of fields (or an array of their values), not " + DescribeNode(node));
    return false;
}

// Belongs after the last field of a composite that BeginComposite accepted, with the composite's
// own frame on top again. It pops nothing.
void JSONRead::EndComposite()
{
    const Frame& frame = m_Frames.back();
    const json& node = *frame.node;
    // For an array only surplus values are reported here. After too few, nextPosition is already
    // past the size, so EnterField's message is not doubled.
    if (node.is_object())
        ReportUnvisited(frame, "the type's fields");
    else if (node.is_array() && frame.nextPosition < node.size())
        Error(std::to_string(node.size()) + " values are given; the type takes " +
              std::to_string(frame.nextPosition));
}

void JSONRead::ReportUnvisited(const Frame& frame, const char* what)
{
    for (auto member = frame.node->begin(); member != frame.node->end(); ++member)
    {
        if (frame.visited.count(member.key()) == 0)
        {
            const std::string message =
                "unknown field \"" + member.key() + "\" (" + what + ": " + JoinNames(frame.asked) + ")";
            if (frame.path.empty())
                m_Errors.push_back(m_Context + ": " + message);
            else
                m_Errors.push_back(m_Context + ", field \"" + frame.path + "\": " + message);
        }
    }
}

// Call it once everything that reads from this object has run, including the extra-field fillers:
// a root field nobody has asked for by then counts as unknown. The result covers all errors since
// construction, not just those found here.
bool JSONRead::Finish()
{
    if (m_Frames.size() == 1 && m_Frames.front().node->is_object())
    {
        ReportUnvisited(m_Frames.front(), "the class's fields");
        // A second Finish reports nothing twice.
        for (auto member = m_Frames.front().node->begin(); member != m_Frames.front().node->end(); ++member)
            m_Frames.front().visited.insert(member.key());
    }
    return m_Errors.empty();
}

// The count is 0 on failure, so a loop over the elements does nothing.
bool JSONRead::BeginArray(size_t& count)
{
    count = 0;
    if (!Top().is_array())
    {
        Error("expects an array, not " + DescribeNode(Top()));
        return false;
    }
    count = Top().size();
    return true;
}

// Leaves value unchanged on failure, like ReadBool and ReadFloat.
bool JSONRead::ReadDouble(double& value)
{
    const json& node = Top();
    if (!node.is_number())
    {
        Error("expects a number, not " + DescribeNode(node));
        return false;
    }
    const double number = node.get<double>();
    if (!std::isfinite(number))
    {
        Error(node.dump() + " is out of range for double");
        return false;
    }
    value = number;
    return true;
}

bool JSONRead::ExpectArray(const char* what)
{
    if (Top().is_array())
        return true;
    Error(std::string("expects ") + what + ", not " + DescribeNode(Top()));
    return false;
}

bool JSONRead::ReadBool(bool& value)
{
    if (!Top().is_boolean())
    {
        Error("expects true or false, not " + DescribeNode(Top()));
        return false;
    }
    value = Top().get<bool>();
    return true;
}

// Callers must go by the result, not the value: an out-of-range number has already changed it, to
// 0 in the unsigned branch and to the number itself in the signed one.
bool JSONRead::ReadInteger(long long& value, long long minimum, long long maximum, const char* typeName,
                           bool allowLetter)
{
    const json& node = Top();
    // Only for callers that allow it, and only for a string of one byte: "A" gives 65.
    if (allowLetter && node.is_string())
    {
        const std::string& text = node.get_ref<const std::string&>();
        if (text.size() == 1)
        {
            value = static_cast<char>(text[0]);
            return true;
        }
        Error("expects one letter or an integer, not the string \"" + text + "\"");
        return false;
    }
    // Serialized bools of the layout are often integer fields (UInt8 m_IsActive): true and false are
    // 1 and 0, which fit every integer type.
    if (node.is_boolean())
    {
        value = node.get<bool>() ? 1 : 0;
        return true;
    }
    bool inRange = false;
    // Numbers above the long long range arrive as unsigned, so the comparison is made before
    // converting; 18446744073709551615 would otherwise turn into -1. For a UInt8 field with
    // maximum 255, 300 fails here.
    if (node.is_number_unsigned())
    {
        const unsigned long long number = node.get<unsigned long long>();
        inRange = number <= static_cast<unsigned long long>(maximum);
        value = inRange ? static_cast<long long>(number) : 0;
    }
    else if (node.is_number_integer())
    {
        value = node.get<long long>();
        inRange = value >= minimum && value <= maximum;
    }
    else
    {
        Error(std::string("expects an integer (") + typeName + "), not " + DescribeNode(node));
        return false;
    }
    if (!inRange)
    {
        Error(node.dump() + " is out of range for " + typeName + " (" + std::to_string(minimum) + " to " +
              std::to_string(maximum) + ")");
        return false;
    }
    return true;
}

bool JSONRead::ReadFloat(float& value)
{
    const json& node = Top();
    if (!node.is_number())
    {
        Error("expects a number, not " + DescribeNode(node));
        return false;
    }
    const double number = node.get<double>();
    // The range is checked on the double, because converting a value outside float's range is
    // undefined. 1e39 is refused; 0.1 is accepted and rounded.
    if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max()))
    {
        Error(node.dump() + " is out of range for float");
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

bool JSONRead::ReadString(std::string& value)
{
    const json& node = Top();
    // Only an object with "textFile" as its single member is taken as a file; any other object
    // falls through to the error.
    if (node.is_object() && node.size() == 1 && node.contains("textFile"))
        return ReadTextFile(node["textFile"], value);
    if (!node.is_string())
    {
        Error("expects a string, not " + DescribeNode(node));
        return false;
    }
    value = node.get_ref<const std::string&>();
    return true;
}

// Turns a path from the description into a full path of an existing file; full is meaningful only
// when the result is true. The key and noun serve the messages.
bool JSONRead::ResolveProjectFile(const json& path, const char* key, const char* noun, std::string& full)
{
    namespace fs = std::filesystem;
    if (!path.is_string())
    {
        Error(std::string("\"") + key + "\" expects a path string, not " + DescribeNode(path));
        return false;
    }
    const std::string& text = path.get_ref<const std::string&>();
    if (!m_HasTextFileFolder)
    {
        Error(std::string("\"") + key + "\" \"" + text +
              "\" needs a project folder (the description was not read from a file)");
        return false;
    }
    // The description may come from elsewhere than the project's own files: a path must not reach
    // outside the project folder.
    const fs::path relative = fs::path(text).lexically_normal();
    const bool escapes = relative.empty() || relative.is_absolute() || relative.has_root_name() ||
                         (!relative.empty() && *relative.begin() == "..");
    if (text.empty() || escapes)
    {
        Error(std::string("\"") + key + "\" must be a relative path inside the project folder, not \"" +
              text + "\"");
        return false;
    }
    full = (fs::path(m_TextFileFolder) / relative).string();
    std::error_code failure;
    // Files made at build time (sounds made by a script) lie in the generated folder.
    if (!fs::is_regular_file(full, failure) && !m_GeneratedFolder.empty() &&
        fs::is_regular_file(fs::path(m_GeneratedFolder) / relative, failure))
        full = (fs::path(m_GeneratedFolder) / relative).string();
    if (!fs::is_regular_file(full, failure))
    {
        Error(std::string("the ") + noun + " \"" + text + "\" cannot be read (" + full + " is not a file)");
        return false;
    }
    return true;
}

bool JSONRead::ReadWholeFile(const std::string& full, const std::string& text, const char* noun,
                             std::string& content)
{
    // Binary mode keeps line endings and zero bytes as they are.
    std::ifstream stream(full, std::ios::binary);
    std::ostringstream read;
    read << stream.rdbuf();
    // The state of the input stream is tested, not that of the string stream: copying an empty
    // file sets failbit on the latter, and an empty file is valid content.
    if (!stream || stream.bad())
    {
        Error(std::string("the ") + noun + " \"" + text + "\" cannot be read (" + full + ")");
        return false;
    }
    content = read.str();
    return true;
}

bool JSONRead::ReadTextFile(const json& path, std::string& value)
{
    std::string full;
    // The order matters: get_ref requires a string, which ResolveProjectFile has checked by then.
    return ResolveProjectFile(path, "textFile", "text file", full) &&
           ReadWholeFile(full, path.get_ref<const std::string&>(), "text file", value);
}

// Here the top node is the path itself, not an object around it. The caller gets the path as
// written in the description, not the resolved one, and has it even when reading the content then
// fails.
bool JSONRead::ReadProjectFile(const char* key, const char* noun, std::string& path, std::string& content)
{
    std::string full;
    if (!ResolveProjectFile(Top(), key, noun, full))
        return false;
    path = Top().get_ref<const std::string&>();
    return ReadWholeFile(full, path, noun, content);
}

// Turns a reference into an instance ID and checks the class of its target. Null is valid and
// gives 0. A malformed reference or a null resolver leaves instanceID unchanged; a failed lookup
// or a wrong class sets it to 0.
bool JSONRead::ResolveReference(int declaredClassID, const char* typeName, SInt32& instanceID)
{
    const json& node = Top();
    if (node.is_null())
    {
        instanceID = 0;
        return true;
    }
    auto reference = node.is_object() ? node.find("ref") : node.end();
    const bool builtin = node.is_object() && reference == node.end();
    if (builtin)
        reference = node.find("builtin");
    // Exactly one member is allowed, so an object with both "ref" and "builtin" is refused, and so
    // is one with an extra key.
    if (!node.is_object() || node.size() != 1 || reference == node.end() || !reference->is_string())
    {
        Error(std::string("a reference (") + typeName +
              ") is null or {\"ref\": \"key\"} or {\"ref\": \"file:key\"} or {\"builtin\": \"name\"}, not " +
              node.dump());
        return false;
    }
    const std::string& text = reference->get_ref<const std::string&>();
    if (m_Resolver == nullptr)
    {
        Error("unresolved reference \"" + text + "\"");
        return false;
    }
    int classID = -1;
    std::string message;
    const bool resolved = builtin ? m_Resolver->ResolveBuiltin(text, instanceID, classID, message)
                                  : m_Resolver->Resolve(text, instanceID, classID, message);
    if (!resolved)
    {
        Error(std::string(builtin ? "unresolved built-in reference \"" : "unresolved reference \"") + text +
              "\": " + message);
        // The resolver received instanceID by reference, so it is cleared in case something was
        // written before the lookup failed.
        instanceID = 0;
        return false;
    }
    // A target of a derived class is accepted too.
    if (!Object::IsDerivedFromClassID(classID, declaredClassID))
    {
        Error("reference \"" + text + "\" names an object of class " + Object::ClassIDToString(classID) +
              ", but the field is a " + typeName);
        instanceID = 0;
        return false;
    }
    return true;
}

// First half of reading raw bytes: it gives the size and holds the bytes back until the class has
// made room and calls TransferTypelessData. When the field is absent or invalid, byteSize keeps
// the caller's value and nothing is pending.
void JSONRead::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags)
{
    m_HasPendingBlob = false;
    m_PendingBlob.clear();
    if (!EnterField(name))
        return;
    const json& node = Top();
    bool valid = node.is_array();
    // The loop stops at the first bad element, and the type is tested before get, which throws on
    // a value that is not a number.
    for (size_t i = 0; valid && i < node.size(); ++i)
        valid =
            node[i].is_number_integer() && node[i].get<long long>() >= 0 && node[i].get<long long>() <= 255;
    if (!valid)
        Error("expects an array of byte values (0 to 255), not " + node.dump());
    else
    {
        for (const json& byte : node)
            m_PendingBlob.push_back(static_cast<UInt8>(byte.get<int>()));
        m_HasPendingBlob = true;
        // The frame is popped before the second half runs, so the path is saved for its message.
        m_PendingBlobPath = m_Frames.back().path;
        *byteSize = static_cast<unsigned>(m_PendingBlob.size());
    }
    PopFrame();
}

// Second half: copies the pending bytes into the memory the class provides. Without pending bytes
// it leaves data untouched.
void JSONRead::TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags)
{
    if (!m_HasPendingBlob)
        return;
    // Cleared before the size check, so that a failed copy cannot leave its bytes to a later call.
    m_HasPendingBlob = false;
    // The class must ask for exactly the size it was given; nothing is copied in part. Null data
    // is accepted only for size 0.
    if (byteSize != m_PendingBlob.size() || (byteSize > 0 && data == nullptr))
    {
        m_Errors.push_back(m_Context + ", field \"" + m_PendingBlobPath + "\": the class took " +
                           std::to_string(byteSize) + " of the " + std::to_string(m_PendingBlob.size()) +
                           " bytes given");
        return;
    }
    if (byteSize > 0)
        std::memcpy(data, m_PendingBlob.data(), byteSize);
}
