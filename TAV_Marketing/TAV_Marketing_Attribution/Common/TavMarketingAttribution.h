#pragma once

// The attribution-analytics wrapper: a session with the game's application
// key and secret, and named events with parameters. Every client call is
// queued on the main queue. While a session starts or runs, the wrapper
// keeps the address the application was last opened with and hands it to
// the next session start, but only an address that carries nothing private:
// social login callbacks and addresses with tokens, codes, secrets or
// signatures never reach the client.

#include "TavString.h"

#include <cstdint>

class TavDictionary;
struct TavAppCallbackData;

namespace TavMarketingAttribution {

// 1 when the start was queued; 0 while a session is started.
int32_t StartSession(const TavStringT& key, const TavStringT& secret);
// 1 when the end was queued; 0 without a session.
int32_t EndSession();
// parameters: the root's children (bool, integer as its low 32 bits, float,
// string; other kinds are left out; a later name replaces an earlier one);
// null or none: the event alone.
void LogEvent(const TavStringT& name, const TavDictionary* parameters);

// Application event 5 (open URL), registered from StartSession to EndSession.
void OnOpenUrl(int32_t event, const TavAppCallbackData* data);
// False for login callbacks (a scheme starting "fb") and for addresses
// holding a token, a code, a secret, a signature, a password or an
// authorisation step (ASCII case ignored).
bool IsShareableURL(const char* url);
bool IsStarted();
const TavStringT& GetLaunchURL();
// Back to the start state (tests): no session, no launch address.
void Reset();

} // namespace TavMarketingAttribution
