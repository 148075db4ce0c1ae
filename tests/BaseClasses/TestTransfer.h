// A small transfer kind of the tests' own: it records every field visit (name, meta flags, type) and,
// when reading, fills the fields from the values it was given. It proves that the classes' Transfer
// templates compile against a transfer object and visit their fields in the serialized order.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include <map>
#include <string>
#include <utility>
#include <vector>

// An object's Transfer calls the overload that fits each field's type. Every overload records the
// visit first, so the order in fields is the order of the calls, even for a field that has no
// value to read. The maps are the input when reading and the output when writing.
class TestTransfer
{
public:
    struct Field
    {
        std::string name;
        int metaFlags;
        std::string type;
        bool operator==(const Field& other) const
        {
            return name == other.name && metaFlags == other.metaFlags && type == other.type;
        }
    };

    explicit TestTransfer(bool reading) : m_Reading(reading) {}
    bool IsReading() const { return m_Reading; }
    void SetVersion(int version) { this->version = version; }

    // Open to other traits and allocators, so strings that are not std::string fit too; copying by
    // iterators works across those types. When reading, a name without an entry leaves the value
    // as it was.
    template <class Traits, class Allocator>
    void Transfer(std::basic_string<char, Traits, Allocator>& value, const char* name, int metaFlags)
    {
        Record(name, metaFlags, "string");
        if (m_Reading && strings.count(name))
            value.assign(strings[name].begin(), strings[name].end());
        else if (!m_Reading)
            strings[name].assign(value.begin(), value.end());
    }
    void Transfer(std::vector<std::string>& value, const char* name, int metaFlags)
    {
        Record(name, metaFlags, "vector<string>");
        // Unlike a string, a list without an entry is replaced by an empty one, because the map
        // look-up creates it.
        if (m_Reading)
            value = stringLists[name];
        else
            stringLists[name] = value;
    }
    void Transfer(UInt32& value, const char* name, int metaFlags)
    {
        Integer(value, name, metaFlags, "UInt32");
    }
    void Transfer(UInt16& value, const char* name, int metaFlags)
    {
        Integer(value, name, metaFlags, "UInt16");
    }
    void Transfer(UInt8& value, const char* name, int metaFlags) { Integer(value, name, metaFlags, "UInt8"); }

    template <class T> void Transfer(ImmediatePtr<T>& value, const char* name, int metaFlags)
    {
        // For a component's m_GameObject this builds "PPtr<GameObject>". Writing records the visit
        // but stores no instance ID.
        Record(name, metaFlags, std::string("PPtr<") + T::GetClassStringStatic() + ">");
        if (m_Reading && integers.count(name))
            value.SetInstanceID(static_cast<int>(integers[name]));
    }

    template <class Allocator>
    void Transfer(std::vector<Quelt::GameObject::ComponentPair, Allocator>& value, const char* name,
                  int metaFlags)
    {
        Record(name, metaFlags, "vector<pair<SInt32,PPtr<Component>>>");
        if (m_Reading)
        {
            // The old pairs are dropped even if components is empty. Writing does not copy the
            // pairs out.
            value.clear();
            for (const auto& [classID, instanceID] : components)
            {
                Quelt::GameObject::ComponentPair entry;
                entry.first = classID;
                entry.second.SetInstanceID(instanceID);
                value.push_back(entry);
            }
        }
    }

    std::vector<Field> fields;
    int version = 0;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::vector<std::string>> stringLists;
    std::map<std::string, long long> integers;
    std::vector<std::pair<int, int>> components; // (class ID, instance ID) read into m_Component

private:
    void Record(const char* name, int metaFlags, const std::string& type)
    {
        fields.push_back({name, metaFlags, type});
    }
    template <class T> void Integer(T& value, const char* name, int metaFlags, const char* type)
    {
        Record(name, metaFlags, type);
        // The count check keeps a missing name from being inserted and read as 0. The cast narrows
        // without a check: 65541 read into a UInt16 becomes 5.
        if (m_Reading && integers.count(name))
            value = static_cast<T>(integers[name]);
        else if (!m_Reading)
            integers[name] = value;
    }

    // Fixed at construction, so a test that writes and then reads uses two objects.
    bool m_Reading;
};
