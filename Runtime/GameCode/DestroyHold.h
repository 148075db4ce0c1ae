// Runtime/GameCode/DestroyHold.h
// Native code that calls scripts about an object and goes on using that object afterwards (a camera
// that culls and renders, a renderer being culled, hidden or deactivated) holds it for that time.
// While a hold lives, an immediate destruction (DestroyObjectHighLevel) that would delete the held
// object - the object itself, its game object or a game object above that one - is queued instead and
// performed, in the order asked, once no hold covers it any more (checked whenever a hold ends).
// Holds nest; a destruction that deletes nothing held happens at once, and a destruction the core
// refuses anyway (of an object already being destroyed) is not queued. Main thread only.
#pragma once

class Object;

class DestroyHold
{
public:
    explicit DestroyHold(Object& object);
    // Null holds nothing (a one-frame renderer has no object).
    explicit DestroyHold(Object* object);
    ~DestroyHold();
    DestroyHold(const DestroyHold&) = delete;
    DestroyHold& operator=(const DestroyHold&) = delete;

private:
    int m_InstanceID;
};

namespace DestroyServices
{
// True when destroying `object` would delete a held object: the destruction was queued (with `force`).
bool DeferWhileHeld(Object& object, bool force);
} // namespace DestroyServices
