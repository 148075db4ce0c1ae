// Runtime/Utilities/StableSortSmall.h
// A stable sort for the short lists sorted every frame: std::stable_sort takes a temporary buffer
// from the heap on each call, an insertion sort needs none. Longer ranges still go to std::stable_sort.
#pragma once
#include <algorithm>
#include <cstddef>
#include <utility>

template <class Iterator, class Less> void StableSortSmall(Iterator first, Iterator last, Less less)
{
    constexpr std::ptrdiff_t kInsertionLimit = 32;
    if (last - first > kInsertionLimit)
    {
        std::stable_sort(first, last, less);
        return;
    }
    if (first == last)
        return;
    for (Iterator i = first + 1; i != last; ++i)
    {
        auto value = std::move(*i);
        Iterator j = i;
        // Only a strictly smaller value moves past another: equal ones keep their order.
        for (; j != first && less(value, *(j - 1)); --j)
            *j = std::move(*(j - 1));
        *j = std::move(value);
    }
}
