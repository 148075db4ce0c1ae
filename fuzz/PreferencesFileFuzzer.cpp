// libFuzzer target for the preferences file's text: the input is read as a whole file. A file that
// reads must write back to a text that reads to the same entries (numbers compared bit for bit, any NaN
// alike) and that, cut short before its last line, no longer reads; escaping any byte string must read
// back to it. Nothing may crash, read out of bounds or hit undefined behaviour.
#include "Runtime/Input/PreferencesFile.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
bool SameValue(const PreferenceValue& a, const PreferenceValue& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind)
    {
    case PreferenceValue::kInt:
        return a.intValue == b.intValue;
    case PreferenceValue::kFloat:
        // A NaN's payload need not survive its text form.
        if (std::isnan(a.floatValue) || std::isnan(b.floatValue))
            return std::isnan(a.floatValue) && std::isnan(b.floatValue);
        return std::memcmp(&a.floatValue, &b.floatValue, sizeof(float)) == 0;
    case PreferenceValue::kString:
        return a.stringValue == b.stringValue;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    PreferenceMap entries;
    std::string error;
    if (ParsePreferences(text, entries, error))
    {
        PreferenceMap again;
        const std::string written = SerializePreferences(entries);
        if (!ParsePreferences(written, again, error) || again.size() != entries.size())
            std::abort();
        PreferenceMap cut;
        const size_t lastLine = written.rfind('\n', written.size() - 2) + 1;
        if (ParsePreferences(written.substr(0, lastLine), cut, error) || !cut.empty())
            std::abort();
        for (const auto& [key, value] : entries)
        {
            const auto found = again.find(key);
            if (found == again.end() || !SameValue(value, found->second))
                std::abort();
        }
    }
    else if (!entries.empty())
        std::abort();

    std::string unescaped;
    if (!UnescapePreferenceText(EscapePreferenceText(text), unescaped) || unescaped != text)
        std::abort();
    return 0;
}
