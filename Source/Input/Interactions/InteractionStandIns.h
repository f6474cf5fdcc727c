#pragma once

// Stand-in for the balloon inflation interaction: each records that it was made (StandInRecord.h)
// and otherwise does what its nearest built relative does. The change that
// builds them deletes this file and its source.

#include "Interaction.h"

class BalloonInteraction : public Interaction {
public:
    BalloonInteraction(const ExtendedTouchEvent& touch, const Vector4& position);
    void Update(float) override {}
    Vector4 position;
};
