/*
 * Empties request records for reuse and tells the module when one is being destroyed.
 */
#include "TavFacebookRequest.h"

#include "TavFacebook.h"

TavFacebookRequest::~TavFacebookRequest()
{
    TavFacebook::ForgetRequest(this);
}

void TavFacebookRequest::Reset()
{
    state = kIdle;
    text.Clear();
}

void TavFacebookResultRequest::Reset()
{
    state = kIdle;
    text.Clear();
}
