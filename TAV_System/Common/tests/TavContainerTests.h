#pragma once

// A TavAllocator for container tests: records what it was asked for, can be
// told to refuse, and hands out blocks from the default allocator.

#include "TavContainer.h"
#include "TavMemory.h"

#include <vector>

class RecordingAllocator : public TavAllocator {
public:
    struct Request {
        TavMemoryId* memoryId;
        size_t size;
    };

    void* Allocate(TavMemoryId* memoryId, size_t size) override
    {
        if (refuse)
            return nullptr;
        requests.push_back({memoryId, size});
        ++live;
        return TavContainer::GetDefaultAllocator()->Allocate(memoryId, size);
    }

    void Free(TavMemoryId* memoryId, void* block) override
    {
        if (!block)
            return;
        frees.push_back(memoryId);
        --live;
        TavContainer::GetDefaultAllocator()->Free(memoryId, block);
    }

    bool refuse = false;
    int live = 0;
    std::vector<Request> requests;
    std::vector<TavMemoryId*> frees;
};

// Counts constructions and destructions, so tests see that containers build
// and destroy their elements.
struct Counted {
    static inline int alive = 0;
    int value = 0;
    Counted() { ++alive; }
    explicit Counted(int v) : value(v) { ++alive; }
    Counted(const Counted& other) : value(other.value) { ++alive; }
    Counted& operator=(const Counted& other) = default;
    ~Counted() { --alive; }
};
