#pragma once

// Social sharing in the program: the social networking manager's hooks into
// the game (pop-ups, payments, screens, clocks, capture, icons), the social
// record's way back to the manager, and the sharing settings of the online
// settings file (its "sharing" object, and the "social" hosts of the
// Facebook and Twitter stand-ins).
void InstallSocialSharing();

// Takes photo 0 (the program's photo key).
void TakeSocialPhoto();
