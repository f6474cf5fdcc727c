#pragma once

// What the friends, leaderboards and group messaging services read of the
// signed-in player: the profile id (-1 until the profile service has one)
// and the user name. The services core hands them one bound to the profile
// service; tests hand in their own.

#include "TavString.h"

#include <cstdint>

class TavSvcsPlayerRecord {
public:
    virtual ~TavSvcsPlayerRecord() = default;
    virtual int64_t GetProfileId() const = 0;
    virtual void GetUsername(TavStringT& out) const = 0;
};

// A record with fixed values, for tests and tools.
class TavSvcsFixedPlayerRecord : public TavSvcsPlayerRecord {
public:
    int64_t GetProfileId() const override { return profileId; }
    void GetUsername(TavStringT& out) const override { out = username; }

    int64_t profileId = -1;
    TavStringT username;
};
