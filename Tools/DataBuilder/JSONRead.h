// Tools/DataBuilder/JSONRead.h
// `JSONRead`: the data builder's transfer kind. It runs a class's own `Transfer` template over a JSON
// description of the object's fields and assigns what the description gives, field by field, by the
// serialized field names the class visits. A field the description does not name keeps the value the
// object already has (its constructor's or Reset's). The serialized bytes are then written by the
// engine's own StreamedBinaryWrite, so a layout is written down once, in the class.
//
// JSON forms per field type:
//   bool                        true / false
//   integers, char              a JSON integer within the type's range (char also a one-letter string);
//                               true / false store 1 / 0 (integer fields that hold a serialized bool)
//   float                       any JSON number within float's range
//   string                      a JSON string, or {"textFile": "relative/path"}: the whole content of
//                               that file, read from the text-file folder (SetTextFileFolder); the path
//                               must stay inside that folder
//   vector, set                 an array of elements
//   map                         an array of entries (each {"first": k, "second": v} or [k, v]); with
//                               string keys also an object {"key": value, ...}
//   pair and every struct type  an object of its fields by name ({"x": 1, "y": 2, "z": 3}), or an array
//                               of all its fields in the order the type visits them ([1, 2, 3])
//   PPtr / ImmediatePtr         null, or {"ref": "key"} / {"ref": "file:key"}, resolved by the
//                               JSONReferenceResolver; the target's class must derive from the class the
//                               reference declares
//   typeless data (blobs)       an array of byte values 0-255
//
// Errors never stop the visit: each is recorded with the field's path ("m_Component[0].second") after
// the context text given at construction, and the field keeps its value. After the transfer (and any
// extra filling), `Finish` reports every field of the description that no visit asked for.
//
// Usage: JSONRead transfer(fields, &resolver, "mainData, object \"player\" (GameObject)");
//        object.Transfer(transfer); transfer.Finish(); transfer.GetErrors();
//
// Manual visits: fields whose layout no C++ Transfer names (a script component's script fields, known
// only from the compiled scripts) are walked by the caller with the same rules and messages:
//   if (transfer.EnterField("speed")) { float v = 0; transfer.ReadValue(v); transfer.LeaveField(); }
// EnterField marks the field as known; composites are BeginComposite ... EnterField ... EndComposite
// (EndComposite reports what no visit took); arrays are BeginArray(count), then EnterElement(i) ...
// LeaveElement() per element. Every Enter/Begin that answers true is paired with its Leave/End.
#pragma once
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

// Resolves the text of a reference to the object it names.
class JSONReferenceResolver
{
public:
    virtual ~JSONReferenceResolver() = default;
    // True with the target's instance ID and class ID; false with a message saying why not.
    virtual bool Resolve(const std::string& reference, SInt32& instanceID, int& classID,
                         std::string& error) = 0;
    // The same for `{"builtin": "name"}`, a resource of the built-in resource file by its name.
    virtual bool ResolveBuiltin(const std::string& name, SInt32& instanceID, int& classID, std::string& error)
    {
        (void)name, (void)instanceID, (void)classID;
        error = "built-in resources cannot be referenced here";
        return false;
    }
};

namespace JSONReadDetail
{
template <class T> struct IsString : std::false_type
{
};
template <class Traits, class Allocator>
struct IsString<std::basic_string<char, Traits, Allocator>> : std::true_type
{
};

template <class T> struct IsContainer : IsString<T>
{
};
template <class T, class Allocator> struct IsContainer<std::vector<T, Allocator>> : std::true_type
{
};
template <class T, class Compare, class Allocator>
struct IsContainer<std::set<T, Compare, Allocator>> : std::true_type
{
};
template <class Key, class Value, class Compare, class Allocator>
struct IsContainer<std::map<Key, Value, Compare, Allocator>> : std::true_type
{
};
template <class Key, class Value, class Compare, class Allocator>
struct IsContainer<std::multimap<Key, Value, Compare, Allocator>> : std::true_type
{
};

// The class a reference declares.
template <class T> struct ReferenceTarget
{
    static constexpr bool kIsReference = false;
};
template <class T> struct ReferenceTarget<PPtr<T>>
{
    static constexpr bool kIsReference = true;
    static int DeclaredClassID() { return T::GetClassIDStatic(); }
};
template <class T> struct ReferenceTarget<ImmediatePtr<T>>
{
    static constexpr bool kIsReference = true;
    static int DeclaredClassID() { return T::GetClassIDStatic(); }
};

// Types described by a JSON object of their fields (or an array of them): pairs and every struct.
template <class T>
constexpr bool kIsComposite =
    !SerializeTraits<T>::kIsBasicType && !IsContainer<T>::value && !ReferenceTarget<T>::kIsReference;
} // namespace JSONReadDetail

class JSONRead : public TransferBase
{
public:
    // `fields` (a JSON object) and the resolver must outlive the transfer; the resolver may be null when
    // the description holds no references. `context` starts every error message.
    JSONRead(const nlohmann::json& fields, JSONReferenceResolver* resolver, std::string context);
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    // The folder "textFile" paths are relative to (the project description's folder). Without one,
    // a "textFile" value is an error.
    // A second folder that project paths may name, looked in when the project folder lacks the file:
    // files made at build time from the project's own scripts.
    void SetGeneratedFolder(const std::string& folder) { m_GeneratedFolder = folder; }
    void SetTextFileFolder(const std::string& folder)
    {
        m_TextFileFolder = folder;
        m_HasTextFileFolder = true;
    }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T> void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = 0);
    template <class Reference> void TransferPPtr(Reference& reference);
    template <class T> void TransferBasicData(T& data);

    // A blob: looks `name` up; when given, sets *byteSize to its length and keeps the bytes for the
    // TransferTypelessData that follows. When absent, *byteSize is left as the caller set it.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = 0);
    // Copies the kept bytes into `data` (which the caller sized to *byteSize).
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = 0);
    void Align() {}

    // ---- manual visits (see the top of this header) ----
    // Steps into the named field of the current composite (an object's member, or the next value of a
    // positional array); false when the description does not give it (nothing entered).
    bool EnterField(const char* name);
    void LeaveField() { PopFrame(); }
    // The current node must be an array ("expects an array, not ..." otherwise): its length.
    bool BeginArray(size_t& count);
    void EnterElement(size_t index) { PushElement(index); }
    void LeaveElement() { PopFrame(); }
    // The current node must describe a composite: an object of fields or an array of their values.
    bool BeginComposite();
    // Reports the object's members that no EnterField took, or positional values left over.
    void EndComposite();
    // Reads the current node as a T exactly as a class's Transfer would (bool, integers, float, string,
    // vectors, and structs such as Vector3f as composites); on error T keeps its value.
    template <class T> void ReadValue(T& data) { TransferValue(data); }
    // Any JSON number within double's range.
    bool ReadDouble(double& value);
    bool IsNull() const { return Top().is_null(); }
    // A reference at the current node: null gives 0; {"ref": ...} gives the target's instance ID when
    // its class derives from `declaredClassID` (`typeName` names the field's type in messages).
    bool ReadReference(int declaredClassID, const char* typeName, SInt32& instanceID)
    {
        return ResolveReference(declaredClassID, typeName, instanceID);
    }
    // Reads the file the current node names: a path string inside the project folder, checked as a
    // "textFile" path is (`key` and `noun` name it in messages: "file", "picture"). False after an error.
    bool ReadProjectFile(const char* key, const char* noun, std::string& path, std::string& content);
    // Records an error about the current node (the message is prefixed with the context and path).
    void ReportError(const std::string& message) { Error(message); }

    // Reports the fields of the description that no visit asked for; answers whether the whole fill went
    // without error.
    bool Finish();
    const std::vector<std::string>& GetErrors() const { return m_Errors; }
    bool HasErrors() const { return !m_Errors.empty(); }

private:
    struct Frame
    {
        const nlohmann::json* node = nullptr;
        std::string path;
        // Object nodes: the keys visits have taken, and every name asked for (for messages).
        std::set<std::string> visited;
        std::vector<std::string> asked;
        // Array nodes of composite types: the next value to hand out.
        size_t nextPosition = 0;
    };

    template <class T> void TransferValue(T& data);
    const nlohmann::json& Top() const { return *m_Frames.back().node; }

    void PushElement(size_t index);
    void PushMember(const std::string& key);
    void PopFrame() { m_Frames.pop_back(); }
    // Reports fields of an object frame that no visit asked for.
    void ReportUnvisited(const Frame& frame, const char* what);

    bool ReadBool(bool& value);
    bool ReadInteger(long long& value, long long minimum, long long maximum, const char* typeName,
                     bool allowLetter);
    bool ReadFloat(float& value);
    bool ReadString(std::string& value);
    bool ReadTextFile(const nlohmann::json& path, std::string& value);
    bool ResolveProjectFile(const nlohmann::json& path, const char* key, const char* noun, std::string& full);
    bool ReadWholeFile(const std::string& full, const std::string& text, const char* noun,
                       std::string& content);
    // Checks the current node is an array (or names what it should be).
    bool ExpectArray(const char* what);
    bool ResolveReference(int declaredClassID, const char* typeName, SInt32& instanceID);

    void Error(const std::string& message);

    std::vector<Frame> m_Frames;
    JSONReferenceResolver* m_Resolver;
    std::string m_Context;
    std::string m_TextFileFolder;
    bool m_HasTextFileFolder = false;
    std::string m_GeneratedFolder;
    std::vector<std::string> m_Errors;
    // The blob between TransferTypeless and TransferTypelessData.
    std::vector<UInt8> m_PendingBlob;
    std::string m_PendingBlobPath;
    bool m_HasPendingBlob = false;
};

template <class T> void JSONRead::Transfer(T& data, const char* name, TransferMetaFlags)
{
    if (!EnterField(name))
        return;
    TransferValue(data);
    PopFrame();
}

template <class T> void JSONRead::TransferValue(T& data)
{
    if constexpr (JSONReadDetail::kIsComposite<T>)
    {
        if (!BeginComposite())
            return;
        SerializeTraits<T>::Transfer(data, *this);
        EndComposite();
    }
    else
        SerializeTraits<T>::Transfer(data, *this);
}

template <class T> void JSONRead::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    if constexpr (JSONReadDetail::IsString<T>::value)
    {
        std::string text;
        if (ReadString(text))
            data.assign(text.begin(), text.end());
    }
    else
    {
        typedef typename T::value_type Element;
        if (!ExpectArray("an array"))
            return;
        data.clear();
        const size_t count = Top().size();
        for (size_t i = 0; i < count; ++i)
        {
            PushElement(i);
            if constexpr (IsContiguousContainer<T>::value)
                TransferValue(AppendDefaultElement(data));
            else
            {
                Element element{};
                TransferValue(element);
                data.insert(data.end(), std::move(element));
            }
            PopFrame();
        }
    }
}

template <class T> void JSONRead::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef typename T::key_type Key;
    typedef std::pair<Key, typename T::mapped_type> Entry;
    const nlohmann::json& node = Top();
    if constexpr (JSONReadDetail::IsString<Key>::value)
    {
        if (node.is_object())
        {
            data.clear();
            for (auto member = node.begin(); member != node.end(); ++member)
            {
                PushMember(member.key());
                Entry entry{};
                entry.first.assign(member.key().begin(), member.key().end());
                TransferValue(entry.second);
                data.insert(data.end(), std::move(entry));
                PopFrame();
            }
            return;
        }
    }
    if (!ExpectArray(JSONReadDetail::IsString<Key>::value ? "an object or an array of entries"
                                                          : "an array of entries"))
        return;
    data.clear();
    const size_t count = node.size();
    for (size_t i = 0; i < count; ++i)
    {
        PushElement(i);
        Entry entry{};
        TransferValue(entry);
        // A multimap keeps repeated keys in order; a map refuses them.
        if constexpr (requires { data.insert(std::move(entry)).second; })
        {
            if (!data.insert(std::move(entry)).second)
                Error("the key is given twice");
        }
        else
            data.insert(std::move(entry));
        PopFrame();
    }
}

template <class Reference> void JSONRead::TransferPPtr(Reference& reference)
{
    SInt32 instanceID = 0;
    if (ResolveReference(JSONReadDetail::ReferenceTarget<Reference>::DeclaredClassID(),
                         SerializeTraits<Reference>::GetTypeString(), instanceID))
        reference.SetInstanceID(instanceID);
}

template <class T> void JSONRead::TransferBasicData(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
        ReadBool(data);
    else if constexpr (std::is_floating_point_v<T>)
    {
        static_assert(std::is_same_v<T, float>, "the streamed layout has float only");
        ReadFloat(data);
    }
    else
    {
        static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "integers of the streamed layout");
        long long value = 0;
        if (ReadInteger(value, static_cast<long long>(std::numeric_limits<T>::min()),
                        static_cast<long long>(std::numeric_limits<T>::max()),
                        SerializeTraits<T>::GetTypeString(), std::is_same_v<T, char>))
            data = static_cast<T>(value);
    }
}
