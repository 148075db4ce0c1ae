/*
 * Replaces loaded numbers that cannot be used and reports each replacement in a log line. The
 * checks work in place on the caller's variable and return true when the value was kept. On a
 * refusal the old and the new value are turned into text and passed to Tell, and only then is the
 * variable overwritten. The Refused functions change nothing: they log when told the value is bad
 * and hand the flag back, so a caller can test it directly.
 */
#include "Runtime/Dynamics/LoadedValues.h"

#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <sstream>
#include <string>

namespace
{
const char* const kLoadedValuesSource = "Runtime/Dynamics/LoadedValues";

std::string Text(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Text(const std::vector<float>& values)
{
    std::string text = "(";
    // Separators go before each number but the first: 1, 2.5 and 0 give "(1, 2.5, 0)", and an
    // empty list gives "()".
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : ", ") + Text(values[i]);
    return text + ")";
}

std::string Text(const Vector3f& v)
{
    return Text(std::vector<float>{v.x, v.y, v.z});
}

void Tell(const Object& owner, const char* field, const std::string& read, const std::string& used)
{
    QUELT_LOG(std::string(owner.GetClassName()) + "." + field + " loaded as " + read +
                  ", outside what its setter takes: using " + used + ".",
              kLoadedValuesSource, kLogModeError, owner.GetInstanceID());
}
} // namespace

bool CheckLoadedValue(float& value, bool accepted, float replacement, const Object& owner, const char* field)
{
    if (accepted)
        return true;
    // Reported before the assignment below, which leaves nothing of the value read to print.
    Tell(owner, field, Text(value), Text(replacement));
    value = replacement;
    return false;
}

bool CheckLoadedVector(Vector3f& value, const Vector3f& replacement, const Object& owner, const char* field)
{
    if (IsFinite(value))
        return true;
    Tell(owner, field, Text(value), Text(replacement));
    value = replacement;
    return false;
}

void TellLoadedRecord(const Object& owner, const char* field, const std::vector<float>& read,
                      const std::vector<float>& used)
{
    Tell(owner, field, Text(read), Text(used));
}

bool ClampLoadedValue(int& value, int lowest, int highest, const Object& owner, const char* field)
{
    if (value >= lowest && value <= highest)
        return true;
    // Only values outside the range get here, so one comparison finds the nearer end: with 1 to
    // 255, 0 becomes 1 and 300 becomes 255.
    const int used = value < lowest ? lowest : highest;
    Tell(owner, field, std::to_string(value), std::to_string(used));
    value = used;
    return false;
}

bool RefusedNotFinite(bool bad, const char* what, const char* source, int instanceID)
{
    if (bad)
        QUELT_LOG(std::string(what) + " refused: the value is not finite.", source, kLogModeError,
                  instanceID);
    return bad;
}

bool RefusedNegative(bool bad, const char* what, const char* source, int instanceID)
{
    if (bad)
        QUELT_LOG(std::string(what) + " refused: the value is negative.", source, kLogModeError, instanceID);
    return bad;
}
