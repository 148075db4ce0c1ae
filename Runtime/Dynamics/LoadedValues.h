// Runtime/Dynamics/LoadedValues.h
// Values read from data pass the check their setter makes, so a file cannot give the kit what a script
// could not. A value the setter would refuse is replaced (by the field's default, or the nearest end of
// the setter's range), with one console line naming the class, the field, the value read and the value
// used; an accepted value passes silently. Called from the components' and the manager's awakening.
// Also the setters' own lines for a value that is not finite or negative.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

// `accepted`: what the setter decides for the value. Answers whether the value was kept.
bool CheckLoadedValue(float& value, bool accepted, float replacement, const Object& owner, const char* field);
// Every component finite, else the whole vector is replaced.
bool CheckLoadedVector(Vector3f& value, const Vector3f& replacement, const Object& owner, const char* field);
// Taken into lowest..highest (as the setter clamps).
bool ClampLoadedValue(int& value, int lowest, int highest, const Object& owner, const char* field);

// The line for a record whose setter refuses it whole, listing the record's floats as read and as used.
void TellLoadedRecord(const Object& owner, const char* field, const std::vector<float>& read,
                      const std::vector<float>& used);
// A record its setter takes or refuses whole: refused, it becomes `replacement`. `FloatsOf` (the record
// module's own, found by argument-dependent lookup) lists the record's floats for the line.
template <class Record>
bool CheckLoadedRecord(Record& value, bool accepted, const Record& replacement, const Object& owner,
                       const char* field)
{
    if (accepted)
        return true;
    TellLoadedRecord(owner, field, FloatsOf(value), FloatsOf(replacement));
    value = replacement;
    return false;
}

// A setter's refusals: when `bad`, logs "<what> refused: the value is not finite." (or "... is
// negative.") under the setter's source file name. Answers `bad`.
bool RefusedNotFinite(bool bad, const char* what, const char* source, int instanceID);
bool RefusedNegative(bool bad, const char* what, const char* source, int instanceID);
