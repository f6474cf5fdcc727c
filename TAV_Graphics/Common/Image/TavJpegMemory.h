#pragma once

// libjpeg's memory hooks on the engine allocator (LibJpeg/jmemnobs.cpp).

#include <cstdint>

class TavJpegMemory {
public:
    // Small blocks handed to libjpeg since start (tests).
    static uint64_t GetSmallAllocationCount();
};
