/*
 * Turns the text of a project description into FileDescription and ObjectDescription records and
 * checks it on the way. ParseProjectDescription parses the JSON into project.document, then walks
 * it through ParseFile and ParseObject. Problems are appended to one shared error list and parsing
 * goes on where it can, so one run reports many of them; each level succeeds if the list did not
 * grow while it ran. An object's fields are not copied but pointed to inside project.document,
 * which must therefore stay alive and unchanged while the descriptions are in use.
 */
#include "Tools/DataBuilder/ProjectDescription.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/DataFileLayout.h"

#include <set>

using nlohmann::json;

namespace
{
// Parses the text; a key given twice in one object is an error (the JSON library would keep the last
// silently, and a reviewer would read the first).
bool ParseJSON(const std::string& text, const std::string& sourceName, json& document,
               std::vector<std::string>& errors)
{
    // One set of keys for each object still open, the innermost last. Thus {"a": {"a": 1}} is
    // accepted, while {"a": 1, "a": 2} is reported.
    std::vector<std::set<std::string>> openObjects;
    std::vector<std::string> duplicates;
    json::parser_callback_t checkKeys = [&](int, json::parse_event_t event, json& parsed)
    {
        if (event == json::parse_event_t::object_start)
            openObjects.emplace_back();
        else if (event == json::parse_event_t::object_end && !openObjects.empty())
            openObjects.pop_back();
        else if (event == json::parse_event_t::key && !openObjects.empty() && parsed.is_string())
        {
            const std::string& key = parsed.get_ref<const std::string&>();
            if (!openObjects.back().insert(key).second)
                duplicates.push_back(key);
        }
        // Returning false would make the library discard the value just parsed; this callback only
        // watches.
        return true;
    };
    try
    {
        // On a syntax error the exception skips the assignment, so `document` keeps its former
        // value and the duplicates found so far go unreported.
        document = json::parse(text, checkKeys);
    }
    catch (const json::exception& failure)
    {
        // The library reports syntax errors by exception only; it stops here.
        errors.push_back(sourceName + ": malformed JSON: " + failure.what());
        return false;
    }
    for (const std::string& key : duplicates)
        errors.push_back(sourceName + ": malformed JSON: the key \"" + key +
                         "\" appears twice in one object");
    return duplicates.empty();
}

// Reports every key of `node` outside `allowed`.
bool CheckKeys(const json& node, std::initializer_list<const char*> allowed, const std::string& label,
               std::vector<std::string>& errors)
{
    // `node` must be a JSON object, since the library throws when key() is called on an array's
    // iterator. The callers test this first.
    bool valid = true;
    for (auto member = node.begin(); member != node.end(); ++member)
    {
        bool known = false;
        std::string names;
        for (const char* name : allowed)
        {
            // key() returns a std::string, so this compares text and not pointers.
            known = known || member.key() == name;
            names += names.empty() ? std::string("\"") + name + "\"" : std::string(", \"") + name + "\"";
        }
        if (!known)
        {
            errors.push_back(label + ": unknown key \"" + member.key() + "\" (the keys are " + names + ")");
            valid = false;
        }
    }
    return valid;
}

// The class's ID when the builder can write objects of it; -1 with a message otherwise.
int CheckClass(const std::string& className, const std::string& label, std::vector<std::string>& errors)
{
    // The tests run from the most basic to the most specific, and the first that fails gives the
    // only message for this class.
    const int classID = Object::StringToClassID(className);
    if (classID < 0)
    {
        errors.push_back(label + ": unknown class \"" + className + "\"");
        return -1;
    }
    const Object::RTTI* record = Object::ClassIDToRTTI(classID);
    // Tested before the abstract check, so that a placeholder gets its own explanation whatever
    // its record says.
    if (Object::IsPlaceholderClass(classID))
    {
        errors.push_back(label + ": class " + className +
                         " is a placeholder (the area that owns it is not built yet); its objects would "
                         "load empty, so the builder refuses to write one");
        return -1;
    }
    if (record == nullptr || record->isAbstract)
    {
        errors.push_back(label + ": class " + className + " is abstract");
        return -1;
    }
    if (FindBuilderFiller(classID) == nullptr)
    {
        errors.push_back(label + ": the data builder cannot fill class " + className +
                         " (no RegisterBuilderClass for it)");
        return -1;
    }
    return classID;
}

// Fills `object` as far as the description allows and returns true if it added no error. The label
// starts with the index and becomes more exact as parts are read, from `object #3` to `object
// "cam" (Camera)`, so the key and the class are read before the rest.
bool ParseObject(const json& node, size_t index, const std::string& fileLabel, ObjectDescription& object,
                 std::vector<std::string>& errors)
{
    const size_t errorCount = errors.size();
    object.label = fileLabel + ", object #" + std::to_string(index);
    if (!node.is_object())
    {
        errors.push_back(object.label + ": an object description must be a JSON object");
        return false;
    }
    auto key = node.find("key");
    if (key != node.end())
    {
        if (!key->is_string() || key->get_ref<const std::string&>().empty())
            errors.push_back(object.label + ": \"key\" must be a non-empty string");
        else
        {
            // Stored before the ':' test, so that even a refused key appears in the label and
            // takes part in the caller's duplicate check.
            object.key = key->get<std::string>();
            object.label = fileLabel + ", object \"" + object.key + "\"";
            if (object.key.find(':') != std::string::npos)
                errors.push_back(object.label + ": a key must not hold ':' (it separates file and key in "
                                                "references)");
        }
    }
    // Without a class name neither the label nor the class check can be completed, so parsing of
    // this object ends here.
    auto className = node.find("class");
    if (className == node.end() || !className->is_string())
    {
        errors.push_back(object.label + ": \"class\" (a class name) is missing");
        return false;
    }
    object.className = className->get<std::string>();
    object.label += " (" + object.className + ")";
    CheckKeys(node, {"key", "class", "id", "resource", "fields"}, object.label, errors);
    // A refused class leaves -1 here and parsing continues, so that mistakes in the id, resource
    // and fields are reported in the same run.
    object.classID = CheckClass(object.className, object.label, errors);

    auto id = node.find("id");
    if (id != node.end())
    {
        // True for signed and unsigned integers but not for 1.0, which JSON reads as a
        // floating-point number.
        if (!id->is_number_integer())
            errors.push_back(object.label + ": \"id\" must be an integer");
        else
        {
            object.hasExplicitID = true;
            // The library keeps large positive numbers as unsigned. One above the signed 64-bit
            // maximum is clamped to it, since a plain conversion could turn it negative:
            // 9223372036854775808 becomes 9223372036854775807.
            object.explicitID =
                id->is_number_unsigned() && id->get<unsigned long long>() > 0x7fffffffffffffffull
                    ? 0x7fffffffffffffffll
                    : id->get<long long>();
        }
    }
    auto resource = node.find("resource");
    if (resource != node.end())
    {
        if (!resource->is_string())
            errors.push_back(object.label + ": \"resource\" must be a string");
        else
            object.resource = resource->get<std::string>();
    }
    // Optional, like the id and the resource. When present it must be an object; null is refused
    // too. Only the address of the node is kept.
    auto fields = node.find("fields");
    if (fields != node.end())
    {
        if (!fields->is_object())
            errors.push_back(object.label + ": \"fields\" must be an object of serialized field names");
        else
            object.fields = &*fields;
    }
    return errors.size() == errorCount;
}

// Reads one entry of "files". A missing name or object list ends it early; an unsuitable name is
// only reported, so the objects are still checked.
bool ParseFile(const json& node, size_t index, const std::string& sourceName, FileDescription& file,
               std::vector<std::string>& errors)
{
    const size_t errorCount = errors.size();
    std::string label = sourceName + ": file #" + std::to_string(index);
    if (!node.is_object())
    {
        errors.push_back(label + ": a file description must be a JSON object");
        return false;
    }
    auto name = node.find("file");
    if (name == node.end() || !name->is_string())
    {
        errors.push_back(label + ": \"file\" (the file's name) is missing");
        return false;
    }
    file.name = name->get<std::string>();
    label = sourceName + ": file \"" + file.name + "\"";
    CheckKeys(node, {"file", "objects"}, label, errors);
    // Also sets file.kind, which is meaningful only when the name is accepted.
    if (!ClassifyDataFileName(file.name, file.kind))
        errors.push_back(label +
                         ": not a file name the player opens (\"mainData\", \"level<n>\", "
                         "\"sharedassets<n>.assets\", \"quelt default resources\", \"CustomAssetBundle...\", "
                         "\"BuildPlayer-<scene>[.sharedAssets]\")");

    auto objects = node.find("objects");
    if (objects == node.end() || !objects->is_array())
    {
        errors.push_back(label + ": \"objects\" (an array) is missing");
        return false;
    }
    // Keys need to be unique only within their file, so this set starts empty for each file.
    std::set<std::string> keys;
    for (size_t i = 0; i < objects->size(); ++i)
    {
        ObjectDescription object;
        // The result can be ignored because a failure has already lengthened `errors`, which the
        // final comparison sees.
        ParseObject((*objects)[i], i, label, object, errors);
        // Objects without a key are left out of this check, so any number of them may share a
        // file.
        if (!object.key.empty() && !keys.insert(object.key).second)
            errors.push_back(object.label + ": the key \"" + object.key + "\" is used twice in the file");
        // Added even when it has errors, so positions here match those in the JSON array. Moving
        // it leaves its fields pointer valid, because that points into the document.
        file.objects.push_back(std::move(object));
    }
    return errors.size() == errorCount;
}
} // namespace

// Returns true only for a description without problems; after false the project may be partly
// filled and should not be built from. Messages already in `errors` are kept and do not affect the
// result.
bool ParseProjectDescription(const std::string& text, const std::string& sourceName,
                             ProjectDescription& project, std::vector<std::string>& errors)
{
    project.sourceName = sourceName;
    project.files.clear();
    // Parsed straight into the project and not into a local, because the fields pointers set later
    // refer to nodes of this document. Malformed text or a repeated key ends the work here.
    if (!ParseJSON(text, sourceName, project.document, errors))
        return false;

    const size_t errorCount = errors.size();
    // Reading through a const reference keeps the walk from altering nodes that descriptions
    // already point to.
    const json& document = project.document;
    if (!document.is_object())
    {
        errors.push_back(sourceName + ": the project must be a JSON object with \"files\"");
        return false;
    }
    CheckKeys(document, {"files"}, sourceName, errors);
    auto files = document.find("files");
    if (files == document.end() || !files->is_array())
    {
        errors.push_back(sourceName + ": \"files\" (an array of file descriptions) is missing");
        return false;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < files->size(); ++i)
    {
        FileDescription file;
        ParseFile((*files)[i], i, sourceName, file, errors);
        // The comparison is exact, so names that differ only in case count as different. An entry
        // whose name could not be read is skipped, as ParseFile has already reported it.
        if (!file.name.empty() && !names.insert(file.name).second)
            errors.push_back(sourceName + ": file \"" + file.name + "\" is listed twice");
        project.files.push_back(std::move(file));
    }
    return errors.size() == errorCount;
}
