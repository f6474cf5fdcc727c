#pragma once

// The caller's record of one Facebook request: its state and the reply text
// of its last completion. The module keeps only a pointer to it while it is
// the current record of its kind; destroying a record makes the module forget
// it, so a late completion never writes into freed memory.

#include "TavString.h"

#include <cstdint>

class TavFacebookRequest {
public:
    enum : int32_t { kIdle = 0, kPending = 1, kFailed = 2, kCancelled = 3, kDone = 4 };

    TavFacebookRequest() = default;
    virtual ~TavFacebookRequest();
    TavFacebookRequest(const TavFacebookRequest&) = delete;
    TavFacebookRequest& operator=(const TavFacebookRequest&) = delete;

    // State 0, text empty.
    virtual void Reset();
    int32_t GetState() const { return state; }
    const TavStringT& GetText() const { return text; }

    int32_t state = kIdle;
    // The JSON of the reply, the JSON error description, or empty.
    TavStringT text;
};

// The likes search's record: adds the result flag (bit 0: the user likes the
// page), which Reset leaves as it is.
class TavFacebookResultRequest : public TavFacebookRequest {
public:
    void Reset() override;
    int32_t GetResultFlag() const { return resultFlag & 1; }

    int32_t resultFlag = 0;
};
