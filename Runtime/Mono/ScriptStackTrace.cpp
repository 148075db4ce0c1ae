#include "Runtime/Mono/ScriptStackTrace.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{
// --- Source locations ----------------------------------------------------------------------------

struct ScriptFrameAddress
{
    MonoMethod* method;
    int32_t nativeOffset;
    bool operator==(const ScriptFrameAddress& other) const
    {
        return method == other.method && nativeOffset == other.nativeOffset;
    }
};

struct ScriptFrameAddressHash
{
    size_t operator()(const ScriptFrameAddress& address) const
    {
        return std::hash<const void*>()(address.method) ^
               (static_cast<size_t>(address.nativeOffset) * 0x9E3779B9u);
    }
};

// What the managed trace writes after a frame's name: " (at path:line)" with the path as it is shown
// (the project folder taken off), or nothing.
struct ScriptFrameLocation
{
    bool found = false;
    std::string file;
    int32_t line = 0;
};

// Bounded: a process that logs from ever new places starts over rather than grow without end.
constexpr size_t kMaxKeptFrameLocations = 4096;
std::unordered_map<ScriptFrameAddress, ScriptFrameLocation, ScriptFrameAddressHash> s_ScriptFrameLocations;
std::string s_ScriptStackTraceProjectFolder;

// --- Frames --------------------------------------------------------------------------------------

// A frame of the trace being written: where its line's name part ends, and whether its location was
// kept (frames of QueltEngine.Debug have none to keep).
struct ScriptTraceFrame
{
    ScriptFrameAddress address;
    size_t nameEnd;
    bool wantsLocation;
    bool located;
};

struct ScriptTraceWalk
{
    std::string* trace;
    std::vector<ScriptTraceFrame>* frames;
    MonoImage* engineImage;
    bool missedLocation = false;
};

// The runtime's wrapper through which native code invokes managed code: System.Object's
// runtime_invoke_* methods. The runtime's own stack trace never shows them.
bool IsRuntimeInvokeWrapper(MonoMethod* method, MonoClass* klass)
{
    return klass == mono_get_object_class() && BeginsWith(mono_method_get_name(method), "runtime_invoke");
}

void AppendDecimal(std::string& text, int32_t value)
{
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, end.ptr);
}

mono_bool AppendScriptFrame(MonoMethod* method, int32_t nativeOffset, int32_t, mono_bool, void* data)
{
    ScriptTraceWalk& walk = *static_cast<ScriptTraceWalk*>(data);
    MonoClass* klass = method != nullptr ? mono_method_get_class(method) : nullptr;
    if (klass == nullptr || IsRuntimeInvokeWrapper(method, klass))
        return false;
    const char* name = mono_class_get_name(klass);
    MonoClass* outermost = klass;
    while (MonoClass* nesting = mono_class_get_nesting_type(outermost))
        outermost = nesting;
    const char* nameSpace = mono_class_get_namespace(outermost);
    const bool engineNameSpace = std::strcmp(nameSpace, kEngineNameSpace) == 0;
    if (engineNameSpace && walk.engineImage != nullptr && mono_class_get_image(klass) == walk.engineImage &&
        std::strcmp(name, "ScriptCallDispatcher") == 0)
        return true;

    std::string& trace = *walk.trace;
    if (nameSpace[0] != '\0')
    {
        trace += nameSpace;
        trace += '.';
    }
    trace += name;
    trace += ':';
    trace += mono_method_get_name(method);
    trace += '(';
    if (MonoMethodSignature* signature = mono_method_signature(method))
    {
        void* iterator = nullptr;
        bool first = true;
        while (MonoType* type = mono_signature_get_params(signature, &iterator))
        {
            if (!first)
                trace += ", ";
            first = false;
            // The short name, as System.Type.Name gives it: array and pointer classes carry their
            // "[]" and "*" in their names, a by-reference type adds '&'.
            trace += mono_class_get_name(mono_class_from_mono_type(type));
            if (mono_type_is_byref(type))
                trace += '&';
        }
    }
    trace += ')';
    ScriptTraceFrame frame{
        {method, nativeOffset}, trace.size(), !(engineNameSpace && std::strcmp(name, "Debug") == 0), false};
    if (frame.wantsLocation)
    {
        const auto kept = s_ScriptFrameLocations.find(frame.address);
        frame.located = kept != s_ScriptFrameLocations.end();
        walk.missedLocation = walk.missedLocation || !frame.located;
        if (frame.located && kept->second.found)
        {
            trace += " (at ";
            trace += kept->second.file;
            trace += ':';
            AppendDecimal(trace, kept->second.line);
            trace += ')';
        }
    }
    trace += '\n';
    walk.frames->push_back(frame);
    return false;
}

// Learns the locations of the frames just walked from the managed trace of the same stack, line by
// line; false (nothing kept) when a line does not start with its frame's name part.
bool KeepScriptFrameLocations(const std::string& walked, const std::vector<ScriptTraceFrame>& frames,
                              std::string_view managed)
{
    std::vector<std::pair<ScriptFrameAddress, ScriptFrameLocation>> learnt;
    size_t nameStart = 0, lineStart = 0;
    for (const ScriptTraceFrame& frame : frames)
    {
        const size_t lineEnd = managed.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            return false;
        const std::string_view name(walked.data() + nameStart, frame.nameEnd - nameStart);
        const std::string_view line = managed.substr(lineStart, lineEnd - lineStart);
        if (!BeginsWith(line, name))
            return false;
        std::string_view rest = line.substr(name.size());
        ScriptFrameLocation location;
        if (!rest.empty())
        {
            constexpr std::string_view kOpener = " (at ";
            const size_t colon = rest.rfind(':');
            if (!BeginsWith(rest, kOpener) || rest.back() != ')' || colon == std::string_view::npos ||
                colon < kOpener.size())
                return false;
            const std::string_view digits = rest.substr(colon + 1, rest.size() - colon - 2);
            if (std::from_chars(digits.data(), digits.data() + digits.size(), location.line).ptr !=
                digits.data() + digits.size())
                return false;
            location.found = true;
            location.file.assign(rest.substr(kOpener.size(), colon - kOpener.size()));
        }
        if (frame.wantsLocation)
            learnt.emplace_back(frame.address, std::move(location));
        else if (location.found)
            return false;
        nameStart = walked.find('\n', frame.nameEnd) + 1;
        lineStart = lineEnd + 1;
    }
    if (lineStart != managed.size())
        return false;
    if (s_ScriptFrameLocations.size() + learnt.size() > kMaxKeptFrameLocations)
        s_ScriptFrameLocations.clear();
    for (auto& [address, location] : learnt)
        s_ScriptFrameLocations[address] = std::move(location);
    return true;
}

// --- Stripping -----------------------------------------------------------------------------------

// The length of the white-space character at the start of `text` (0 when there is none), for the
// characters the runtime's String.Trim takes off, in UTF-8.
size_t WhiteSpaceAtStart(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char c = static_cast<unsigned char>(text[0]);
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    if (text.size() >= 2 && c == 0xC2)
    {
        const unsigned char d = static_cast<unsigned char>(text[1]);
        return d == 0x85 || d == 0xA0 ? 2 : 0;
    }
    if (text.size() >= 3)
    {
        const unsigned char d = static_cast<unsigned char>(text[1]), e = static_cast<unsigned char>(text[2]);
        // U+1680; U+2000 to U+200A, U+2028, U+2029, U+202F; U+205F; U+3000.
        const bool space =
            (c == 0xE1 && d == 0x9A && e == 0x80) ||
            (c == 0xE2 && d == 0x80 && ((e >= 0x80 && e <= 0x8A) || e == 0xA8 || e == 0xA9 || e == 0xAF)) ||
            (c == 0xE2 && d == 0x81 && e == 0x9F) || (c == 0xE3 && d == 0x80 && e == 0x80);
        return space ? 3 : 0;
    }
    return 0;
}

// The same at the end: the start of the last character, tried as a white-space character.
size_t WhiteSpaceAtEnd(std::string_view text)
{
    for (size_t length = 1; length <= 3 && length <= text.size(); ++length)
    {
        const std::string_view last = text.substr(text.size() - length);
        if (WhiteSpaceAtStart(last) == length)
            return length;
    }
    return 0;
}

std::string_view TrimScriptTraceLine(std::string_view line)
{
    while (size_t length = WhiteSpaceAtStart(line))
        line.remove_prefix(length);
    while (size_t length = WhiteSpaceAtEnd(line))
        line.remove_suffix(length);
    return line;
}

constexpr std::string_view kRuntimeFramePrefix = "at ";
constexpr std::string_view kSystemPrefixes[] = {"QueltEngine.", "QueltEditor.", "System.",
                                                "Mono.",        "Boo.Lang.",    "QueltScript.Lang."};

bool IsSystemScriptFrame(std::string_view line)
{
    if (BeginsWith(line, kRuntimeFramePrefix))
        line.remove_prefix(kRuntimeFramePrefix.size());
    for (std::string_view prefix : kSystemPrefixes)
        if (BeginsWith(line, prefix))
            return true;
    return false;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The lines of a trace as the runtime's String.Split('\n') gives them (a text ending in a newline has an
// empty last line): the line that begins at `start`, and where the next one begins (npos after the last).
std::string_view ScriptTraceLineAt(std::string_view text, size_t start)
{
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

size_t NextScriptTraceLine(std::string_view text, size_t start)
{
    const size_t end = text.find('\n', start);
    return end == std::string_view::npos ? std::string_view::npos : end + 1;
}
} // namespace

bool ExtractScriptStackTrace(std::string& trace)
{
    trace.clear();
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStackTrace : nullptr;
    if (extract == nullptr)
        return false;
    // A line logged while the managed trace below is taken gets no trace: the kept lists are in use.
    static bool s_Extracting = false;
    if (s_Extracting)
        return false;
    thread_local std::vector<ScriptTraceFrame> frames;
    frames.clear();
    ScriptTraceWalk walk{&trace, &frames, manager->GetEngineImage()};
    mono_stack_walk_no_il(AppendScriptFrame, &walk);
    if (!walk.missedLocation)
        return true;
    // A place not logged from before: the managed trace of the same stack gives the text, and the
    // locations of its frames are kept for the next time. (The runtime's stack trace finds source
    // lines by rules of its own, generic code shared among instances included: they are taken from
    // it rather than repeated here.)
    MonoObject* exception = nullptr;
    s_Extracting = true;
    MonoObject* managed = mono_runtime_invoke(extract, nullptr, nullptr, &exception);
    s_Extracting = false;
    if (exception != nullptr || managed == nullptr)
    {
        trace.clear();
        return false;
    }
    thread_local std::string managedTrace;
    MonoStringToCpp(reinterpret_cast<MonoString*>(managed), managedTrace);
    KeepScriptFrameLocations(trace, frames, managedTrace);
    trace.assign(managedTrace);
    return true;
}

void StripScriptStackTrace(const std::string& trace, std::string& stripped)
{
    // The markers of the managed post-processing; the engine's own frame lines never hold them, but
    // the text is treated as that code treats any text.
    constexpr std::string_view kDroppedMarker = "--- End of inner exception stack trace ---";
    constexpr std::string_view kEndMarker =
        "--- End of stack trace from previous location where exception was thrown ---";
    constexpr std::string_view kWrapperMarkers[] = {"(wrapper managed-to-native)", "(wrapper runtime-invoke)",
                                                    "(wrapper delegate-invoke)"};
    constexpr std::string_view kLocationStart = " [0x";
    constexpr std::string_view kAnnotationOpener = "[0x";
    constexpr std::string_view kNoLocation = " in <filename unknown>:0";
    constexpr std::string_view kRuntimeLocationSeparator = "  in ";
    constexpr std::string_view kLocationOpener = " (at ";

    stripped.clear();
    thread_local std::string line;
    const std::string_view text = trace;
    for (size_t start = 0; start != std::string_view::npos; start = NextScriptTraceLine(text, start))
    {
        const std::string_view view = TrimScriptTraceLine(ScriptTraceLineAt(text, start));
        const size_t next = NextScriptTraceLine(text, start);
        if (view.empty())
            continue;
        if (BeginsWith(view, kDroppedMarker))
            continue;
        if (BeginsWith(view, kEndMarker))
            break;
        line.assign(view);
        if (next != std::string_view::npos && IsSystemScriptFrame(view))
        {
            if (IsSystemScriptFrame(TrimScriptTraceLine(ScriptTraceLineAt(text, next))))
                continue;
            const size_t location = line.find(kLocationStart);
            if (location != std::string::npos)
                line.resize(location);
        }
        bool wrapper = false;
        for (std::string_view marker : kWrapperMarkers)
            wrapper = wrapper || line.find(marker) != std::string::npos;
        if (wrapper)
            continue;
        if (!line.empty() && line.front() == '[' && line.back() == ']')
            continue;
        if (BeginsWith(line, kRuntimeFramePrefix))
            line.erase(0, kRuntimeFramePrefix.size());
        const size_t open = line.find(kAnnotationOpener);
        if (open != std::string::npos)
        {
            const size_t close = line.find(']', open);
            if (close != std::string::npos && close > open)
                line.erase(open, close - open + 1);
        }
        ReplaceAll(line, kNoLocation, "");
        ReplaceAll(line, s_ScriptStackTraceProjectFolder, "");
        for (char& c : line)
            if (c == '\\')
                c = '/';
        const size_t separator = line.rfind(kRuntimeLocationSeparator);
        if (separator != std::string::npos)
        {
            line.replace(separator, kRuntimeLocationSeparator.size(), kLocationOpener);
            line += ')';
        }
        stripped += line;
        stripped += '\n';
    }
}

void SetScriptStackTraceProjectFolder(const std::string& folder)
{
    if (folder != s_ScriptStackTraceProjectFolder)
        s_ScriptFrameLocations.clear(); // the kept paths are shown without the folder
    s_ScriptStackTraceProjectFolder = folder;
}

void ForgetScriptFrameLocations()
{
    s_ScriptFrameLocations.clear();
}
