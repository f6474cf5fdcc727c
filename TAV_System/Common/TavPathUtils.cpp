/*
 * Provides independent helpers: a wildcard match that backtracks without recursion, rounding to a
 * multiple, and an in-place quicksort over raw bytes. TavQuickSort screens its arguments and hands
 * inclusive bounds to TavQuickSortRange, which moves elements through SwapBytes.
 */
#include "TavPathUtils.h"

#include <cctype>
#include <cmath>

int32_t TavWildcardMatch(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return 0;
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text) {
        if (*pattern == '*') {
            ++pattern;
            if (!*pattern)
                return 1;
            // Remembering the latest '*' is enough to backtrack. For "a*bd" against "abcbd", the
            // first b matches but d fails on c, so the match restarts at c and then at the second
            // b, which succeeds.
            starPattern = pattern;
            starText = text;
            continue;
        }
        if (*pattern == '?' ||
            (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*text)))) {
            ++pattern;
            ++text;
            continue;
        }
        if (!starPattern)
            return 0;
        // Let the last '*' cover one more character and retry.
        pattern = starPattern;
        text = ++starText;
    }
    // Once the text is used up only stars can still match, so "ab" fits "ab**" but not "ab?".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0' ? 1 : 0;
}

float TavRoundToNearestMultiple(float value, float step)
{
    const float q = value / step;
    const float lower = std::floor(q) * step;
    const float upper = std::ceil(q) * step;
    // With step 4, 7 lies 3 from 4 and 1 from 8 and gives 8; the tie at -6 gives -4.
    return std::fabs(value - lower) >= std::fabs(value - upper) ? upper : lower;
}

namespace {

void SwapBytes(unsigned char* a, unsigned char* b, int32_t size)
{
    for (int32_t k = 0; k < size; ++k) {
        const unsigned char t = a[k];
        a[k] = b[k];
        b[k] = t;
    }
}

void TavQuickSortRange(unsigned char* base, int32_t first, int32_t last, int32_t size, TavQuickSortCompare compare)
{
    while (first < last) {
        int32_t pivot = (first + last) / 2;
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            while (compare(base + pivot * size, base + i * size) > 0 && i < last)
                ++i;
            while (compare(base + pivot * size, base + j * size) < 0 && j > first)
                --j;
            if (i <= j) {
                if (i != j)
                    SwapBytes(base + i * size, base + j * size, size);
                // The pivot is an index, not a copy, so it must follow its element when a swap
                // moves it.
                if (pivot == i)
                    pivot = j;
                else if (pivot == j)
                    pivot = i;
                ++i;
                --j;
            }
        }
        if (first < j)
            TavQuickSortRange(base, first, j, size, compare);
        if (i >= last)
            return;
        // Recursion takes the left part, and the loop carries on with the right part in the same
        // stack frame.
        first = i;
    }
}

} // namespace

void TavQuickSort(void* array, int32_t count, int32_t elementSize, TavQuickSortCompare compare)
{
    if (!array || count < 2 || elementSize <= 0 || !compare)
        return;
    TavQuickSortRange(static_cast<unsigned char*>(array), 0, count - 1, elementSize, compare);
}
