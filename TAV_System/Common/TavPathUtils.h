#pragma once

// Small helpers that live beside the engine paths.

#include <cstdint>

// 1 when the whole text matches the pattern: '?' any one character, '*' any
// run (including none), other characters equal ignoring ASCII case.
int32_t TavWildcardMatch(const char* text, const char* pattern);

// The multiple of step nearest to value; a tie gives the upper multiple.
float TavRoundToNearestMultiple(float value, float step);

// compare(a, b) < 0, == 0, > 0 for a less than, equal to, greater than b.
using TavQuickSortCompare = int32_t (*)(const void* a, const void* b);

// Sorts count elements of elementSize bytes in place, ascending. Not stable.
void TavQuickSort(void* array, int32_t count, int32_t elementSize, TavQuickSortCompare compare);
