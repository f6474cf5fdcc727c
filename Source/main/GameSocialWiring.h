#pragma once

#include "CompositionPart.h"

#include <cstdint>

class ProfileSource;
class TavStringT;

// The online hub's social step: the manager's frame, then photo 0 when the
// program's photo command asked for it.
class SocialSharingStep {
public:
    virtual void Update() = 0;

protected:
    ~SocialSharingStep() = default;
};

// Social sharing in the program: the social networking manager's hooks into
// the game (pop-ups, payments, screens, clocks, capture, icons), the social
// record's way back to the manager, and the sharing settings of the online
// settings file (its "sharing" object, and the "social" hosts of the
// Facebook and Twitter stand-ins). The program's part is made in the slot the
// first time; its step is the hub's to run.
SocialSharingStep& InstallSocialSharing(CompositionPartPtr& slot, const ProfileSource& profile);

// The renderer's photo files: "DOCUMENTS:Screens/<n>.jpg" and
// "DOCUMENTS:Screens/<n>_share.jpg", the names sharing reads.
void SocialPhotoPath(int32_t number, bool share, TavStringT& out);

// Takes photo 0.
void TakeSocialPhoto();
