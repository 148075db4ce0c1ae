// tests/Network/HeapPeakProbe.h
// The most heap bytes held at once while a probe lives, beyond what was held when it was made (on any
// thread). The AddressSanitizer build measures through the sanitizer's hooks (AllocationProbe); every
// other build of this test program through its own operator new and delete (HeapPeakProbe.cpp), so a
// memory bound is checked in the default build too.
#pragma once
#include "tests/Support/AllocationProbe.h"

#include <cstddef>

class HeapPeakProbe
{
public:
    HeapPeakProbe();
    ~HeapPeakProbe();
    HeapPeakProbe(const HeapPeakProbe&) = delete;
    HeapPeakProbe& operator=(const HeapPeakProbe&) = delete;
    size_t GetPeakBytes() const;

private:
#if defined(QUELT_ALLOCATION_PROBE)
    AllocationProbe m_Probe;
#endif
};
