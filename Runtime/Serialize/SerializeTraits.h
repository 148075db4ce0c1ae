// Runtime/Serialize/SerializeTraits.h
// How each field type meets a transfer: its type name (the name a type tree records, which also names
// its streamed width), and which operation of the transfer object visits it.
//
//   primitives              transfer.TransferBasicData(value)       "SInt16", "UInt32", "float", ...
//   strings                 TransferSTLStyleArray, then Align        "string" (its Array holds "char")
//   vectors                 TransferSTLStyleArray (+ Align for bytes) "vector"
//   sets                    TransferSTLStyleArray                    "set"
//   maps                    TransferSTLStyleMap                      "map" (entries "pair")
//   pairs                   "first", then "second"                   "pair"
//   PPtr / ImmediatePtr     transfer.TransferPPtr(reference)         "PPtr<" + class name + ">"
//   enumerations            as their underlying integer              that integer's ("int", "UInt8", ...)
//   everything else         the type's own Transfer template         T::GetTypeString()
//
// On this target `int` and the engine's SInt32 are one type; its type name is "int". The explicit
// SInt32 nodes of containers and references ("size", "m_FileID", "m_PathID") keep "SInt32".
#pragma once
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The references are defined by PPtr.h, included at the end: PPtr.h includes BaseObject.h, which
// includes the transfer kinds, which need these traits first.
template <class T> class PPtr;
template <class T> class ImmediatePtr;

// Struct types: the type transfers its own fields.
template <class T> struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kIsBasicType = false;
    // A lower bound of the bytes one value takes in the stream (used to check counts before reserving).
    static constexpr size_t kMinStreamSize = 1;
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

#define QUELT_BASIC_SERIALIZE_TRAITS(TYPE, NAME)                                                             \
    template <> struct SerializeTraits<TYPE>                                                                 \
    {                                                                                                        \
        static const char* GetTypeString() { return NAME; }                                                  \
        static constexpr bool kIsBasicType = true;                                                           \
        static constexpr size_t kMinStreamSize = sizeof(TYPE);                                               \
        template <class TransferFunction> static void Transfer(TYPE& data, TransferFunction& transfer)       \
        {                                                                                                    \
            transfer.TransferBasicData(data);                                                                \
        }                                                                                                    \
    };

QUELT_BASIC_SERIALIZE_TRAITS(int, "int")
QUELT_BASIC_SERIALIZE_TRAITS(unsigned int, "UInt32")
QUELT_BASIC_SERIALIZE_TRAITS(short, "SInt16")
QUELT_BASIC_SERIALIZE_TRAITS(unsigned short, "UInt16")
QUELT_BASIC_SERIALIZE_TRAITS(unsigned char, "UInt8")
QUELT_BASIC_SERIALIZE_TRAITS(char, "char")
QUELT_BASIC_SERIALIZE_TRAITS(bool, "bool")
QUELT_BASIC_SERIALIZE_TRAITS(float, "float")
#undef QUELT_BASIC_SERIALIZE_TRAITS

static_assert(sizeof(int) == 4 && sizeof(unsigned int) == 4 && sizeof(short) == 2 && sizeof(float) == 4,
              "the streamed widths are fixed");

// An enumeration field is its underlying integer in every transfer: the same bytes and type name as an
// integer field of that type, and any number of that type reads back unchanged, named or not. Give the
// enumeration a fixed underlying type (`enum Mode : int`), so that its width and type name are the
// field's own and not the compiler's choice.
template <class T>
requires std::is_enum_v<T>
struct SerializeTraits<T>
{
    typedef std::underlying_type_t<T> Stored;
    static const char* GetTypeString() { return SerializeTraits<Stored>::GetTypeString(); }
    static constexpr bool kIsBasicType = true;
    static constexpr size_t kMinStreamSize = sizeof(Stored);
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        Stored value = static_cast<Stored>(data);
        transfer.TransferBasicData(value);
        data = static_cast<T>(value);
    }
};

// Element types whose vectors are byte vectors (aligned after their bytes).
template <class T> constexpr bool kIsByteElement = std::is_same_v<T, UInt8> || std::is_same_v<T, char>;

// Containers whose elements lie contiguously (their basic elements are moved as one run of bytes).
template <class T> struct IsContiguousContainer : std::false_type
{
};
template <class T, class Allocator>
struct IsContiguousContainer<std::vector<T, Allocator>> : std::bool_constant<!std::is_same_v<T, bool>>
{
};
template <class Traits, class Allocator>
struct IsContiguousContainer<std::basic_string<char, Traits, Allocator>> : std::true_type
{
};

template <class Traits, class Allocator> struct SerializeTraits<std::basic_string<char, Traits, Allocator>>
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::basic_string<char, Traits, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 1);
        transfer.Align();
    }
};

template <class T, class Allocator> struct SerializeTraits<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>, "vector<bool> has no storage to transfer; use vector<UInt8>");
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 0);
        if constexpr (kIsByteElement<T>)
            transfer.Align();
    }
};

template <class T, class Compare, class Allocator> struct SerializeTraits<std::set<T, Compare, Allocator>>
{
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::set<T, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, 0);
    }
};

template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, 0);
    }
};

// A multimap is stored as a map whose keys may repeat, in key order.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 4;
    template <class TransferFunction>
    static void Transfer(std::multimap<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, 0);
    }
};

template <class First, class Second> struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize =
        SerializeTraits<std::remove_const_t<First>>::kMinStreamSize + SerializeTraits<Second>::kMinStreamSize;
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        // Map keys are const in the container; writing and type-tree building do not change them, and
        // reading fills a pair of non-const members before inserting it.
        transfer.Transfer(const_cast<std::remove_const_t<First>&>(data.first), "first");
        transfer.Transfer(data.second, "second");
    }
};

// "PPtr<" + the referenced class's name + ">", built once per class.
template <class Reference> const char* GetPPtrTypeString()
{
    static const std::string name = std::string("PPtr<") + Reference::GetTypeString() + ">";
    return name.c_str();
}

template <class T> struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return GetPPtrTypeString<PPtr<T>>(); }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction> static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

template <class T> struct SerializeTraits<ImmediatePtr<T>>
{
    static const char* GetTypeString() { return GetPPtrTypeString<ImmediatePtr<T>>(); }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction> static void Transfer(ImmediatePtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// Basic elements of a contiguous container are moved as one run of their raw bytes (bool excluded:
// its bytes must be read one at a time so that a corrupt byte never becomes an invalid bool).
template <class Container>
constexpr bool kTransferAsRawBytes =
    IsContiguousContainer<Container>::value&& SerializeTraits<typename Container::value_type>::kIsBasicType &&
    !std::is_same_v<typename Container::value_type, bool>;

// Appends a default element to a container being read and answers it (sets are filled by the caller).
template <class Container> typename Container::value_type& AppendDefaultElement(Container& container)
{
    container.emplace_back();
    return container.back();
}

#include "Runtime/BaseClasses/PPtr.h"
