// The internal-call generator. The binding tables (Runtime/Export/Generated/*.bindings) are the one
// source of truth for every internal call; from them this tool writes, at build time:
//   <out>/Scripts/Engine/Generated/<Class>.cs        the managed `extern` declarations (partial types)
//   <out>/Runtime/Export/Generated/InternalCallDeclarations.h   the native binding functions' prototypes,
//                                                    after declarations of the engine classes they name
//   <out>/Libraries/RegisterInternalCalls.cpp        one registrar per call, RegisterAllStrippedInternalCalls
//                                                    and the table of registered names
//   <out>/Runtime/Export/Generated/Forwarding/<Class>.cpp   the bodies of the table's forward rows
// The other native bodies are written by hand beside the tables; a body whose signature differs from
// its table row fails to link, and a row without body fails to link too. A body written by hand is
// therefore one where something happens beyond forwarding.
//
// Table format (one item per line; '#' starts a comment line):
//   type <ManagedName> <native type>       how a managed type crosses (an engine class: Reference<T>)
//   record <ManagedName> <NativeStruct>    a managed value type laid out like an engine struct; an
//                                          argument crosses by ref or out only, as the math types do,
//                                          and a result by value (the struct must be trivially
//                                          copyable, so that it comes back as a C function's would)
//   class <Namespace.Name> <class|struct> [native <NativeClass>]
//   <method|get|set|ctor> | <custom|plain> | <native function> | <C# declaration without extern>
//   <method|get|set> | forward | <native function> | <C# declaration> | <target>
//   include <header>                      a header the table's forward bodies need
// A type or record line declares its managed name once for all the tables. A name that more than one
// table names goes in the shared type list (Runtime/Export/Generated/Shared.types: type, record and
// comment lines only); a table declares only the names that it alone uses. The tool refuses a name
// declared twice and a table that names a type declared by another table, so that a table reads
// alone and two tables cannot give one name two native forms.
// A ctor row declares the class's constructor, "public Name(string url, int version)" (no result
// type), registered as "<Namespace>.<Class>::.ctor". The runtime runs it on the object it has just
// allocated, so the native body receives that object as `MonoObject* self` (there is no engine
// object to resolve yet) followed by the arguments; it makes and binds the engine side itself. The
// runtime binds a constructor by name only, so a class has at most one ctor row, and only classes
// (not structs) take one. The base class's constructor does not run (an extern constructor has no
// body to call it), and a hand-written constructor with the same parameters would clash.
// Families: custom methods are named <Class>_CUSTOM_<member> (INTERNAL_CALL_ dropped, a constructor
// repeats the class name), custom properties <Class>_Get_Custom_Prop<Name> / _Set_Custom_Prop<Name>,
// plain accessors <Class>_<anything>. The tool refuses rows that break these rules, duplicate names,
// and math value types returned by value (they go through an out parameter). An instance member of a
// value type with an engine record (the list below) receives the value by reference: `<Record>& self`.
//
// Forward rows: the tool writes a body that calls one engine member and converts on the way: a bool
// argument becomes `!= 0`, a string one MonoStringToCpp, an enum one EnumValue (ForwardBodies.h: it
// becomes the member's integer or enum parameter); a string result MonoStringNew, an engine object
// result ObjectToMonoObjectImpl, a bool result static_cast<bool> (0 or 1 whatever the engine answers),
// any other plain result a static_cast to its native type. A method whose result is void and whose
// last parameter is `out` assigns the call's result there. The forward files of one build may share a
// batch, so they define nothing of their own.
//
// The target says whom it calls; any form may end in "(leading, arguments)", passed before the
// forwarded ones ("Set(AudioChorusFilter::kDryMix)"):
//   Member                        an instance member of the class's engine object: self.GetReference()
//                                 (the raising resolution) then .Member(...)
//   Resolve(self).Member          the same through a resolution of the bindings' own (a class without
//                                 engine class, such as a tracked reference); a static row may start
//                                 so from any of its parameters, which is then not passed on
//   Scope::Function or Function   a static member, or a free function, called as it stands; a static
//                                 row's target may start from a parameter (self.GetReference().Clear),
//                                 which is then not passed on
//   Accessor()->Member else D     the missing-manager guard: the accessor's object when there is one,
//                                 else a setter or method does nothing and a getter answers D
//   field path                    a data member of the engine object (m_Size, m_Animation.cycles):
//                                 a getter reads it, a setter assigns it
// and a record row may name the engine struct it copies bit for bit ("record Managed Native copies
// Engine"): a forward row then converts it with std::bit_cast both ways.
//
// Usage: quelt_bindgen <output dir> <shared type list or table>...  (a shared list's name ends in .types)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Param
{
    std::string modifier; // "", "ref", "out", "params"
    std::string type;
    std::string name;
};

struct Member
{
    std::string kind;   // method, get, set, ctor
    std::string family; // custom, plain
    std::string native;
    std::string declaration;
    std::string target; // forward rows: what the generated body calls
    // parsed
    std::vector<std::string> modifiers;
    bool isStatic = false;
    std::string type;            // return type (method) or property type; void for a constructor
    std::string name;            // ".ctor" for a constructor
    std::string constructorName; // a constructor's declared name, which must be the class's
    std::vector<Param> params;
    std::string table;
    int line = 0;
};

struct ManagedClass
{
    std::string nameSpace;
    std::string name;
    std::string kind; // class, struct
    std::string native;
    std::string table;
    std::vector<std::string> includes; // the table's include lines, for its forward bodies
    std::vector<Member> members;
};

std::map<std::string, std::string> gTypes = {{"void", "void"},
                                             {"bool", "MonoBoolean"},
                                             {"int", "SInt32"},
                                             {"uint", "UInt32"},
                                             {"short", "SInt16"},
                                             {"ushort", "UInt16"},
                                             {"byte", "UInt8"},
                                             {"sbyte", "SInt8"},
                                             {"char", "UInt16"},
                                             {"long", "SInt64"},
                                             {"ulong", "UInt64"},
                                             {"float", "float"},
                                             {"double", "double"},
                                             {"string", "MonoString*"},
                                             {"object", "MonoObject*"},
                                             {"Type", "MonoReflectionType*"},
                                             {"System.Type", "MonoReflectionType*"},
                                             {"IntPtr", "void*"},
                                             {"Exception", "MonoException*"}};
// Managed value types and their engine records (same layout; passed by reference only).
std::map<std::string, std::string> gValueTypes = {{"Vector2", "Vector2f"},     {"Vector3", "Vector3f"},
                                                  {"Vector4", "Vector4f"},     {"Quaternion", "Quaternionf"},
                                                  {"Color", "ColorRGBAf"},     {"Color32", "ColorRGBA32"},
                                                  {"Matrix4x4", "Matrix4x4f"}, {"Rect", "Rectf"},
                                                  {"Bounds", "AABB"},          {"Ray", "Ray"},
                                                  {"Plane", "Plane"}};
std::set<std::string> gEngineTypes; // filled by "type X Reference<...>" rows
// The engine structs named by record rows; the generated header declares them.
std::set<std::string> gRecordStructs;
// Managed types declared by a type line as an integer (the enums): a forward body passes them on
// through EnumValue, which converts to the engine member's integer or enum parameter alike.
const std::set<std::string> gIntegerNatives = {"SInt32", "UInt32", "SInt16", "UInt16", "SInt8", "UInt8"};
std::set<std::string> gEnumTypes;
// Record structs that are bit-for-bit copies of an engine struct, and that struct.
std::map<std::string, std::string> gRecordCopies;
// Where each managed name of a type or record line is declared: its table, or empty for the shared
// type list.
std::map<std::string, std::string> gTypeHome;
const std::string kSharedListExtension = ".types";
// The engine classes named by Reference<...> types and native class lines; the generated header
// declares them, so that it compiles before (or without) the classes' own headers.
std::set<std::string> gNativeClasses;

void NoteReferenceClass(const std::string& native)
{
    const std::string prefix = "Reference<";
    if (native.compare(0, prefix.size(), prefix) == 0 && native.back() == '>')
        gNativeClasses.insert(native.substr(prefix.size(), native.size() - prefix.size() - 1));
}

// "class X;" or "namespace N\n{\nclass X;\n}" for a plain or once-qualified class name.
std::string ForwardDeclaration(const std::string& name)
{
    const size_t colons = name.rfind("::");
    if (colons == std::string::npos)
        return "class " + name + ";\n";
    return "namespace " + name.substr(0, colons) + "\n{\nclass " + name.substr(colons + 2) + ";\n}\n";
}

int gErrors = 0;

void Fail(const std::string& table, int line, const std::string& what)
{
    std::fprintf(stderr, "%s:%d: error: %s\n", table.c_str(), line, what.c_str());
    ++gErrors;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> SplitWords(const std::string& s)
{
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

std::vector<std::string> Split(const std::string& s, char separator)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : s)
    {
        if (c == separator)
        {
            parts.push_back(Trim(current));
            current.clear();
        }
        else
            current += c;
    }
    parts.push_back(Trim(current));
    return parts;
}

bool IsModifier(const std::string& w)
{
    static const std::set<std::string> modifiers = {"public", "private",  "protected", "internal", "static",
                                                    "new",    "override", "virtual",   "sealed",   "unsafe"};
    return modifiers.count(w) != 0;
}

// Parses "modifiers type name", "modifiers type name(params)" or, for a constructor,
// "modifiers Name(params)".
bool ParseDeclaration(Member& m)
{
    std::string head = m.declaration;
    std::string paramText;
    const size_t open = head.find('(');
    if (m.kind == "method" || m.kind == "ctor")
    {
        const size_t close = head.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            return false;
        paramText = head.substr(open + 1, close - open - 1);
        head = head.substr(0, open);
    }
    else if (open != std::string::npos)
        return false;
    std::vector<std::string> words = SplitWords(head);
    const bool constructor = m.kind == "ctor";
    const size_t nameWords = constructor ? 1 : 2; // a constructor has no result type
    if (words.size() < nameWords)
        return false;
    if (constructor)
    {
        m.constructorName = words.back();
        m.name = ".ctor";
        m.type = "void";
    }
    else
    {
        m.name = words.back();
        m.type = words[words.size() - 2];
    }
    for (size_t i = 0; i + nameWords < words.size(); ++i)
    {
        if (!IsModifier(words[i]))
            return false;
        m.modifiers.push_back(words[i]);
        if (words[i] == "static")
            m.isStatic = true;
    }
    if (!Trim(paramText).empty())
    {
        for (const std::string& p : Split(paramText, ','))
        {
            std::vector<std::string> pw = SplitWords(p);
            Param param;
            if (!pw.empty() && (pw[0] == "ref" || pw[0] == "out" || pw[0] == "params"))
            {
                param.modifier = pw[0];
                pw.erase(pw.begin());
            }
            if (pw.size() != 2)
                return false;
            param.type = pw[0];
            param.name = pw[1];
            m.params.push_back(param);
        }
    }
    return true;
}

std::string Capitalized(const std::string& s)
{
    std::string r = s;
    if (!r.empty())
        r[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(r[0])));
    return r;
}

// The member name under which the runtime looks the call up.
std::string RegisteredMember(const Member& m)
{
    if (m.kind == "get")
        return "get_" + m.name;
    if (m.kind == "set")
        return "set_" + m.name;
    return m.name;
}

std::string ExpectedCustomName(const ManagedClass& c, const Member& m)
{
    if (m.kind == "get")
        return c.name + "_Get_Custom_Prop" + Capitalized(m.name);
    if (m.kind == "set")
        return c.name + "_Set_Custom_Prop" + Capitalized(m.name);
    if (m.name == ".ctor")
        return c.name + "_CUSTOM_" + c.name;
    std::string member = m.name;
    const std::string prefix = "INTERNAL_CALL_";
    if (member.compare(0, prefix.size(), prefix) == 0)
        member = member.substr(prefix.size());
    return c.name + "_CUSTOM_" + member;
}

// The native type of one managed type in one position.
bool NativeType(const std::string& managed, const std::string& modifier, bool isResult, std::string& out)
{
    if (managed.size() > 2 && managed.compare(managed.size() - 2, 2, "[]") == 0)
    {
        out = "MonoArray*";
        return modifier.empty();
    }
    auto value = gValueTypes.find(managed);
    if (value != gValueTypes.end())
    {
        if (isResult && modifier.empty() && gRecordStructs.count(value->second))
        {
            out = value->second;
            return true;
        }
        if (isResult || modifier.empty())
            return false; // value types cross by reference only
        out = value->second + "&";
        return true;
    }
    if (!modifier.empty() && modifier != "params")
    {
        std::string inner;
        if (!NativeType(managed, "", false, inner) || inner == "void")
            return false;
        out = inner + "*";
        return true;
    }
    auto known = gTypes.find(managed);
    if (known == gTypes.end())
        return false;
    out = known->second;
    if (isResult && gEngineTypes.count(managed))
        out = "MonoObject*";
    return true;
}

std::string NativeSignature(const ManagedClass& c, const Member& m, bool& ok)
{
    ok = true;
    std::string result;
    std::vector<std::string> args;
    auto record = gValueTypes.find(c.name);
    if (m.kind == "ctor")
        args.push_back("MonoObject* self"); // the object under construction, no engine object yet
    else if (!m.isStatic && c.kind == "struct" && record != gValueTypes.end())
        args.push_back(record->second + "& self"); // the runtime passes a value's `this` by reference
    else if (!m.isStatic)
        args.push_back((c.native.empty() ? std::string("MonoObject*") : "Reference<" + c.native + ">") +
                       " self");
    if (m.kind == "method" || m.kind == "ctor")
    {
        ok = NativeType(m.type, "", true, result);
        for (const Param& p : m.params)
        {
            std::string t;
            if (!NativeType(p.type, p.modifier, false, t))
                ok = false;
            args.push_back(t + " " + p.name);
        }
    }
    else if (m.kind == "get")
        ok = NativeType(m.type, "", true, result);
    else
    {
        result = "void";
        std::string t;
        ok = NativeType(m.type, "", false, t);
        args.push_back(t + " value");
    }
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i)
        joined += (i ? ", " : "") + args[i];
    return result + " " + m.native + "(" + joined + ")";
}

// Notes where a type or record line declares `name` (`home`: its table, empty for the shared list);
// false, with the error, when it is declared already.
bool DeclareName(const std::string& name, const std::string& home, const std::string& table, int line)
{
    const auto found = gTypeHome.find(name);
    if (found == gTypeHome.end())
    {
        gTypeHome[name] = home;
        return true;
    }
    if (found->second.empty())
        Fail(table, line, name + " is in the shared type list; a table does not declare it again");
    else
        Fail(table, line,
             name + " is declared by " + found->second +
                 " too: a name two tables use goes in the shared type list, once");
    return false;
}

// The first rule of a constructor row, beyond its declaration's form, that the row breaks; empty
// when it keeps them all.
std::string ConstructorRowError(const ManagedClass& c, const Member& m)
{
    if (m.constructorName != c.name)
        return "a constructor of " + c.name + " is declared as " + c.name + "(...)";
    if (m.isStatic)
        return "a static constructor cannot be an internal call";
    if (c.kind != "class")
        return "only a class takes a constructor row";
    for (const Member& other : c.members)
        if (other.kind == "ctor")
            return "a second constructor row: the runtime binds a constructor by name only";
    return std::string();
}

bool ReadTable(const std::string& path, std::vector<ManagedClass>& classes)
{
    std::ifstream in(path);
    if (!in)
    {
        Fail(path, 0, "cannot read the table");
        return false;
    }
    const std::string table = std::filesystem::path(path).filename().string();
    const bool sharedList = std::filesystem::path(path).extension() == kSharedListExtension;
    std::string text;
    int line = 0;
    ManagedClass* current = nullptr;
    std::vector<std::string> includes;
    while (std::getline(in, text))
    {
        ++line;
        text = Trim(text);
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> words = SplitWords(text);
        if (sharedList && words[0] != "type" && words[0] != "record")
        {
            Fail(table, line, "a shared type list holds type and record lines only");
            continue;
        }
        if ((words[0] == "type" || words[0] == "record") && words.size() > 1 &&
            !DeclareName(words[1], sharedList ? std::string() : table, table, line))
            continue;
        if (words[0] == "type")
        {
            if (words.size() < 3)
            {
                Fail(table, line, "type needs a managed and a native name");
                continue;
            }
            std::string native;
            for (size_t i = 2; i < words.size(); ++i)
                native += (i > 2 ? " " : "") + words[i];
            if (!gTypes.count(words[1]) && gIntegerNatives.count(native))
                gEnumTypes.insert(words[1]);
            gTypes[words[1]] = native;
            if (native.compare(0, 10, "Reference<") == 0)
            {
                gEngineTypes.insert(words[1]);
                NoteReferenceClass(native);
            }
            continue;
        }
        if (words[0] == "record")
        {
            if (words.size() != 3 && !(words.size() == 5 && words[3] == "copies"))
            {
                Fail(table, line, "expected: record <ManagedName> <NativeStruct> [copies <EngineStruct>]");
                continue;
            }
            gValueTypes[words[1]] = words[2];
            gRecordStructs.insert(words[2]);
            if (words.size() == 5)
                gRecordCopies[words[2]] = words[4];
            continue;
        }
        if (words[0] == "include")
        {
            if (words.size() != 2)
                Fail(table, line, "include needs one header");
            else
                includes.push_back(words[1]);
            continue;
        }
        if (words[0] == "class")
        {
            ManagedClass c;
            const std::string full = words.size() > 1 ? words[1] : "";
            const size_t dot = full.rfind('.');
            if (words.size() < 3 || dot == std::string::npos ||
                (words[2] != "class" && words[2] != "struct") ||
                (words.size() != 3 && !(words.size() == 5 && words[3] == "native")))
            {
                Fail(table, line, "expected: class <Namespace.Name> <class|struct> [native <NativeClass>]");
                current = nullptr;
                continue;
            }
            c.nameSpace = full.substr(0, dot);
            c.name = full.substr(dot + 1);
            c.kind = words[2];
            c.native = words.size() == 5 ? words[4] : "";
            if (!c.native.empty())
                gNativeClasses.insert(c.native);
            c.table = table;
            if (std::filesystem::path(path).stem().string() != c.name)
                Fail(table, line, "the table of class " + c.name + " is named " + c.name + ".bindings");
            for (const ManagedClass& other : classes)
                if (other.table == table)
                    Fail(table, line, "one managed class per table");
            classes.push_back(c);
            current = &classes.back();
            continue;
        }
        std::vector<std::string> parts = Split(text, '|');
        const bool forward = parts.size() == 5 && parts[1] == "forward";
        if (parts.size() != 4 && !forward)
        {
            Fail(table, line,
                 "expected: <method|get|set> | <custom|plain> | <native function> | <declaration>, or "
                 "<method|get|set> | forward | <native function> | <declaration> | <target>");
            continue;
        }
        if (current == nullptr)
        {
            Fail(table, line, "member before any class line");
            continue;
        }
        Member m;
        m.kind = parts[0];
        m.family = parts[1];
        m.native = parts[2];
        m.declaration = parts[3];
        m.target = forward ? parts[4] : "";
        m.table = table;
        m.line = line;
        if (m.kind != "method" && m.kind != "get" && m.kind != "set" && m.kind != "ctor")
            Fail(table, line, "unknown member kind '" + m.kind + "'");
        else if (m.family != "custom" && m.family != "plain" && m.family != "forward")
            Fail(table, line, "unknown family '" + m.family + "'");
        else if (forward && (m.kind == "ctor" || m.target.empty()))
            Fail(table, line, "a forward row is a method, get or set with a target");
        else if (!ParseDeclaration(m))
            Fail(table, line, "cannot read the declaration '" + m.declaration + "'");
        else if (m.kind == "ctor" && !ConstructorRowError(*current, m).empty())
            Fail(table, line, ConstructorRowError(*current, m));
        else if (m.family == "custom" && m.native != ExpectedCustomName(*current, m))
            Fail(table, line, "a custom body of this member is named " + ExpectedCustomName(*current, m));
        else if (m.family != "custom" &&
                 m.native.compare(0, current->name.size() + 1, current->name + "_") != 0)
            Fail(table, line,
                 std::string(m.family == "plain" ? "a plain accessor's" : "a forward body's") +
                     " name starts with " + current->name + "_");
        else
            current->members.push_back(m);
    }
    for (ManagedClass& c : classes)
        if (c.table == table)
            c.includes = includes;
    if (!includes.empty() &&
        std::none_of(classes.begin(), classes.end(), [&](const ManagedClass& c) { return c.table == table; }))
        Fail(table, 0, "include lines without a class");
    return true;
}

bool IsArray(const std::string& managed)
{
    return managed.size() > 2 && managed.compare(managed.size() - 2, 2, "[]") == 0;
}

// Refuses every row that names a type another table declares: such a type belongs in the shared list.
void CheckTypeHomes(const std::vector<ManagedClass>& classes)
{
    for (const ManagedClass& c : classes)
        for (const Member& m : c.members)
        {
            std::vector<std::string> named = {m.type};
            for (const Param& p : m.params)
                named.push_back(p.type);
            std::set<std::string> reported;
            for (const std::string& type : named)
            {
                const std::string element = IsArray(type) ? type.substr(0, type.size() - 2) : type;
                for (const std::string& name : {type, element})
                {
                    const auto home = gTypeHome.find(name);
                    if (home != gTypeHome.end() && !home->second.empty() && home->second != m.table &&
                        reported.insert(name).second)
                        Fail(m.table, m.line,
                             name + " is declared by " + home->second +
                                 ": a type two tables name goes in the shared type list");
                }
            }
        }
}

// Writes a file only when its content changes, so that nothing downstream rebuilds needlessly.
void WriteIfChanged(const std::filesystem::path& path, const std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (in)
    {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == content)
            return;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string Join(const std::vector<std::string>& words, const std::string& separator)
{
    std::string r;
    for (size_t i = 0; i < words.size(); ++i)
        r += (i ? separator : "") + words[i];
    return r;
}

// ---- Forward bodies ----

// The engine struct a record copies, or empty.
std::string CopiedStruct(const std::string& managed)
{
    auto value = gValueTypes.find(managed);
    if (value == gValueTypes.end())
        return std::string();
    auto copy = gRecordCopies.find(value->second);
    return copy == gRecordCopies.end() ? std::string() : copy->second;
}

// What a forward body passes on for one argument; empty when the argument cannot be forwarded.
std::string ForwardArgument(const Param& p)
{
    if (p.modifier == "out" || p.modifier == "params" || IsArray(p.type))
        return std::string();
    if (p.modifier == "ref")
    {
        if (!gValueTypes.count(p.type))
            return std::string(); // a primitive by reference is not a forward
        const std::string engine = CopiedStruct(p.type);
        return engine.empty() ? p.name : "std::bit_cast<" + engine + ">(" + p.name + ")";
    }
    if (p.type == "bool")
        return p.name + " != 0";
    if (gEnumTypes.count(p.type))
        return "EnumValue<" + gTypes[p.type] + ">{" + p.name + "}";
    if (p.type == "string")
        return "MonoStringToCpp(" + p.name + ")";
    return p.name;
}

// The expression a forward body answers (or stores) for the engine's `value` of managed type `managed`.
std::string ForwardResult(const std::string& managed, const std::string& value)
{
    if (managed == "string")
        return "MonoStringNew(" + value + ")";
    if (gEngineTypes.count(managed))
        return "ObjectToMonoObjectImpl(" + value + ")"; // takes an engine pointer or a PPtr
    if (gValueTypes.count(managed))
    {
        const std::string copy = CopiedStruct(managed);
        return copy.empty() ? value : "std::bit_cast<" + gValueTypes[managed] + ">(" + value + ")";
    }
    if (managed == "bool")
        return "static_cast<bool>(" + value + ")"; // 0 or 1, whatever the engine answers it with
    std::string native;
    NativeType(managed, "", false, native);
    return "static_cast<" + native + ">(" + value + ")";
}

// Whether a target starts from the parameter `name`: "name.Member" or "Resolve(name).Member".
bool NamesParameter(const std::string& target, const std::string& name)
{
    if (target.compare(0, name.size() + 1, name + ".") == 0)
        return true;
    const size_t open = target.find('(');
    return open != std::string::npos && target.compare(open, name.size() + 3, "(" + name + ").") == 0;
}

// The body of a forward row (without braces), or empty with `error` set.
std::string ForwardBody(const ManagedClass& c, const Member& m, std::string& error)
{
    std::string target = m.target, fallback;
    if (std::count(target.begin(), target.end(), '(') != std::count(target.begin(), target.end(), ')'))
    {
        error = "the target's parentheses do not pair";
        return std::string();
    }
    const size_t otherwise = target.find(" else ");
    if (otherwise != std::string::npos)
    {
        fallback = Trim(target.substr(otherwise + 6));
        target = Trim(target.substr(0, otherwise));
    }
    // "field path": the engine object's data member, read or assigned instead of called.
    const size_t fieldAt = target.compare(0, 6, "field ") == 0 ? 0 : target.find("->field ");
    const bool field = fieldAt != std::string::npos; // refused below after an accessor
    if (field)
        target.erase(fieldAt == 0 ? 0 : fieldAt + 2, 6);
    std::string accessor, call;
    const size_t arrow = target.find("->");
    if (arrow != std::string::npos)
    {
        accessor = target.substr(0, arrow);
        call = "manager->" + target.substr(arrow + 2);
    }
    else if (!m.isStatic && NamesParameter(target, "self"))
        call = target; // "AnimationStateOf(self).GetWeight": the row says how self resolves
    else if (!m.isStatic)
    {
        if (c.native.empty())
        {
            error = "an instance forward needs the class's native engine class";
            return std::string();
        }
        call = "self.GetReference()." + target;
    }
    else
        call = target;

    // What is passed, and where the result goes: returned, stored through the last out parameter, or
    // nowhere.
    std::vector<Param> params = m.params;
    std::string resultType = m.kind == "get" ? m.type : m.kind == "set" ? "void" : m.type;
    if (m.kind == "set")
        params = {Param{"", m.type, "value"}};
    // A static target that starts from one of the parameters ("self.GetReference().Clear",
    // "ClipOf(clip).Clear") calls through it and does not pass it on.
    if (m.isStatic && accessor.empty())
        params.erase(std::remove_if(params.begin(), params.end(),
                                    [&](const Param& p) { return NamesParameter(target, p.name); }),
                     params.end());
    std::string store;
    if (m.kind == "method" && m.type == "void" && !params.empty() && params.back().modifier == "out")
    {
        const Param out = params.back();
        params.pop_back();
        resultType = out.type;
        store = gValueTypes.count(out.type) ? out.name : "*" + out.name;
    }
    std::vector<std::string> args;
    for (const Param& p : params)
    {
        const std::string arg = ForwardArgument(p);
        if (arg.empty())
        {
            error = "the argument " + p.name + " cannot be forwarded";
            return std::string();
        }
        args.push_back(arg);
    }
    if (IsArray(resultType))
    {
        error = "an array result cannot be forwarded";
        return std::string();
    }
    if (field)
    {
        if (!accessor.empty() || !fallback.empty() || (resultType == "void") == args.empty() ||
            args.size() > 1)
        {
            error = "a field forward reads one data member of the engine object, or assigns it one value";
            return std::string();
        }
        if (resultType != "void")
            return "    " + (store.empty() ? std::string("return ") : store + " = ") +
                   ForwardResult(resultType, call) + ";\n";
        return "    " + call + " = " + args[0] + ";\n";
    }
    // "Member(kWhich)": fixed leading arguments, before the forwarded ones.
    if (!call.empty() && call.back() == ')')
    {
        size_t open = call.size() - 1; // the parenthesis that the last one closes
        for (int depth = 0; open-- > 0;)
            if (call[open] == ')')
                ++depth;
            else if (call[open] == '(' && depth-- == 0)
                break;
        if (open == std::string::npos)
        {
            error = "the target's parentheses do not pair";
            return std::string();
        }
        const std::string fixed = Trim(call.substr(open + 1, call.size() - open - 2));
        call = call.substr(0, open);
        if (!fixed.empty())
            args.insert(args.begin(), fixed);
    }
    const std::string invoked = call + "(" + Join(args, ", ") + ")";
    const bool answers = resultType != "void";
    if (answers && !accessor.empty() && fallback.empty())
    {
        error = "a guarded forward that answers names its answer without the manager: '... else <value>'";
        return std::string();
    }
    if (!answers && !fallback.empty())
    {
        error = "only a forward that answers has an else value";
        return std::string();
    }
    const std::string converted = answers ? ForwardResult(resultType, invoked) : invoked;
    const std::string give = store.empty() ? "return " : store + " = ";
    if (accessor.empty())
        return "    " + (answers ? give : std::string()) + converted + ";\n";
    if (!answers)
        return "    if (auto* manager = " + accessor + ")\n        " + invoked + ";\n";
    return "    auto* manager = " + accessor + ";\n    " + give + "manager ? " + converted + " : " +
           fallback + ";\n";
}

std::string ManagedFile(const ManagedClass& c)
{
    std::ostringstream cs;
    cs << "// Generated by the build from Runtime/Export/Generated/" << c.table
       << "; edit the table, not this file.\n"
       << "using System;\nusing System.Runtime.CompilerServices;\n\n"
       << "namespace " << c.nameSpace << "\n{\n"
       << "partial " << c.kind << " " << c.name << "\n{\n";
    const std::string attribute = "[MethodImpl(MethodImplOptions.InternalCall)]";
    std::set<std::string> doneProperties;
    for (const Member& m : c.members)
    {
        if (m.kind == "method" || m.kind == "ctor")
        {
            std::vector<std::string> params;
            for (const Param& p : m.params)
                params.push_back((p.modifier.empty() ? "" : p.modifier + " ") + p.type + " " + p.name);
            // "extern Name(...)" for a constructor, "extern Result Name(...)" for a method.
            const std::string declared = m.kind == "ctor" ? c.name : m.type + " " + m.name;
            cs << "    " << attribute << "\n    " << Join(m.modifiers, " ")
               << (m.modifiers.empty() ? "" : " ") << "extern " << declared << "(" << Join(params, ", ")
               << ");\n\n";
            continue;
        }
        if (!doneProperties.insert(m.name).second)
            continue;
        bool hasGet = false, hasSet = false;
        for (const Member& other : c.members)
            if (other.name == m.name && other.kind != "method")
                (other.kind == "get" ? hasGet : hasSet) = true;
        cs << "    " << Join(m.modifiers, " ") << (m.modifiers.empty() ? "" : " ") << "extern " << m.type
           << " " << m.name << "\n    {\n";
        if (hasGet)
            cs << "        " << attribute << "\n        get;\n";
        if (hasSet)
            cs << "        " << attribute << "\n        set;\n";
        cs << "    }\n\n";
    }
    cs << "}\n}\n";
    return cs.str();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: quelt_bindgen <output dir> <table>...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::vector<std::string> tables(argv + 2, argv + argc);
    // The shared type lists first, so that a table's own line for one of their names is the second.
    std::sort(tables.begin(), tables.end(),
              [](const std::string& a, const std::string& b)
              {
                  const bool aShared = std::filesystem::path(a).extension() == kSharedListExtension;
                  const bool bShared = std::filesystem::path(b).extension() == kSharedListExtension;
                  return aShared != bShared ? aShared : a < b;
              });
    std::vector<ManagedClass> classes;
    classes.reserve(256);
    for (const std::string& t : tables)
        ReadTable(t, classes);
    CheckTypeHomes(classes);

    std::set<std::string> registered, natives, classNames;
    std::ostringstream decl, reg, regAll, regTable;
    decl << "// Generated by the build from the binding tables (Runtime/Export/Generated/*.bindings).\n"
         << "// The prototypes of every internal call's native body; the forward rows' bodies are generated, "
            "the others written by hand.\n"
         << "#pragma once\n#include \"Runtime/Mono/MonoExportUtility.h\"\n\n";
    reg << "// Generated by the build from the binding tables (Runtime/Export/Generated/*.bindings).\n"
        << "#include \"Libraries/RegisterMonoModules.h\"\n"
        << "#include \"Runtime/Export/Generated/InternalCallDeclarations.h\"\n\n";
    for (const std::string& name : gNativeClasses)
        decl << ForwardDeclaration(name);
    for (const std::string& name : gRecordStructs)
        decl << "struct " << name << ";\n";
    if (!gNativeClasses.empty() || !gRecordStructs.empty())
        decl << "\n";
    regTable << "static const InternalCallRegistration kInternalCalls[] = {\n";
    size_t count = 0;
    for (const ManagedClass& c : classes)
    {
        if (!classNames.insert(c.nameSpace + "." + c.name).second)
            Fail(c.table, 0, "class " + c.name + " has two tables");
        decl << "// " << c.nameSpace << "." << c.name << "\n";
        regAll << "    // " << c.name << "\n";
        std::ostringstream bodies;
        bodies << "// Generated by the build from Runtime/Export/Generated/" << c.table
               << ": the bodies of its forward rows; edit the table, not this file.\n";
        const bool forwards = std::any_of(c.members.begin(), c.members.end(),
                                          [](const Member& m) { return m.family == "forward"; });
        if (forwards)
        {
            bodies
                << "#include \"Runtime/Mono/MonoExportUtility.h\"\n#include \"Runtime/Mono/MonoUtility.h\"\n";
            for (const std::string& header : c.includes)
                bodies << "#include \"" << header << "\"\n";
            bodies << "\n#include \"Runtime/Export/Generated/ForwardBodies.h\"\n"
                   << "#include \"Runtime/Export/Generated/InternalCallDeclarations.h\"\n\n#include <bit>\n";
        }
        for (const Member& m : c.members)
        {
            const std::string name = c.nameSpace + "." + c.name + "::" + RegisteredMember(m);
            if (!registered.insert(name).second)
                Fail(m.table, m.line, "\"" + name + "\" is bound twice");
            if (!natives.insert(m.native).second)
                Fail(m.table, m.line, "the native function " + m.native + " is bound twice");
            bool ok = false;
            const std::string signature = NativeSignature(c, m, ok);
            if (!ok)
                Fail(m.table, m.line,
                     "a type of '" + m.declaration +
                         "' has no native form (declare it with a type line; value types "
                         "cross by ref or out only)");
            decl << signature << ";\n";
            if (m.family == "forward")
            {
                std::string error;
                const std::string body = ForwardBody(c, m, error);
                if (body.empty())
                    Fail(m.table, m.line, error);
                bodies << "\n" << signature << "\n{\n" << body << "}\n";
            }
            std::string registrar = "Register_" + c.nameSpace + "_" + c.name + "_" + RegisteredMember(m);
            std::replace(registrar.begin(), registrar.end(), '.', '_');
            reg << "void " << registrar << "()\n{\n    mono_add_internal_call(\"" << name
                << "\", reinterpret_cast<const void*>(&" << m.native << "));\n}\n\n";
            regAll << "    " << registrar << "();\n";
            regTable << "    {\"" << name << "\", \"" << m.native << "\", &" << registrar << "},\n";
            ++count;
        }
        decl << "\n";
        WriteIfChanged(out / "Scripts/Engine/Generated" / (c.name + ".cs"), ManagedFile(c));
        WriteIfChanged(out / "Runtime/Export/Generated/Forwarding" / (c.name + ".cpp"), bodies.str());
    }
    regTable << "};\n";
    if (gErrors)
        return 1;
    reg << "void RegisterAllStrippedInternalCalls()\n{\n"
        << regAll.str() << "}\n\n"
        << regTable.str()
        << "\nconst InternalCallRegistration* GetInternalCallRegistrations(size_t& count)\n{\n"
        << "    count = " << count << ";\n    return " << (count ? "kInternalCalls" : "nullptr") << ";\n}\n";
    WriteIfChanged(out / "Runtime/Export/Generated/InternalCallDeclarations.h", decl.str());
    WriteIfChanged(out / "Libraries/RegisterInternalCalls.cpp", reg.str());
    return 0;
}
