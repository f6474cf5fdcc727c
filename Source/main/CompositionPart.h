#pragma once

// One wiring's implementation of the seams it fills. The root's composition
// (GameSystemOrder) owns every part in a slot of its own: a wiring's Install
// makes its part in the slot the first time and installs it again on later
// calls (so a part's answers carry over from one game to the next, as they
// did before); the composition releases the parts in reverse order as the
// process ends, so no wiring file keeps an instance of its own.

#include <memory>

class CompositionPart {
public:
    CompositionPart() = default;
    CompositionPart(const CompositionPart&) = delete;
    CompositionPart& operator=(const CompositionPart&) = delete;
    virtual ~CompositionPart() = default;
};

using CompositionPartPtr = std::unique_ptr<CompositionPart>;

// The part in the slot, made there when the slot is empty. A slot is only
// ever filled by the one wiring that names its part's type.
template <typename Part>
Part& MadePart(CompositionPartPtr& slot)
{
    if (!slot)
        slot = std::make_unique<Part>();
    return static_cast<Part&>(*slot);
}
