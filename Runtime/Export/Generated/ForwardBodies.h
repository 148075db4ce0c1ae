// What the generated forward bodies (Forwarding/<Class>.cpp, written from the binding tables) share.
// The files are compiled together in batched builds, so it is defined once, here.
#pragma once

// A managed enum's value, given to an engine member that takes it as an integer or as its own enum.
template <class Integer> struct EnumValue
{
    Integer value;
    template <class T> operator T() const { return static_cast<T>(value); }
};
