#pragma once

// The custom-data service: lets a game add services of its own to the game
// services group. The game hands over handler objects; the service drives
// them through the same lifecycle as the built-in services (start, stop,
// server information, per-frame update, application events). Its folder is
// "<game folder>/Custom/". Main thread only.

#include "TavString.h"

#include <cstdint>

// The base of a game's handler. Handlers belong to the game; the service
// never deletes them. A handler is driven from the Start that adds it to the
// next Stop.
// optional: a game adds handlers only for services of its own (this one has
// none); each step a handler leaves alone does nothing
class TavSvcsGameCustomHandler {
public:
    virtual ~TavSvcsGameCustomHandler() = default;
    virtual void Start() {}
    virtual void Stop() {}
    virtual void Update() {}
    virtual void OnEnteredBackground() {}
    virtual void OnEnteringForeground() {}
    virtual void OnMemoryWarning() {}

    // Set by SetServerInfo, emptied by ClearServerInfo.
    TavStringT baseURL;
    TavStringT coreId;
    TavStringT bucket;
};

namespace TavSvcsGameCustom {

constexpr int32_t kMaxHandlers = 16;

// Makes "<game folder>/Custom" (0700, not backed up). True.
bool Initialise(const char* gameFolder);
// Moves to a new game folder: makes "<new game folder>/Custom", then, once it
// exists, deletes the old custom folder so that none is left behind. True
// when the new folder exists.
bool Reset(const char* gameFolder);
// Forgets the handlers and the folder.
void Deinitialise();
// Appends the handlers (at most kMaxHandlers in all; null ones skipped), then
// calls Start on every handler in list order.
void Start(TavSvcsGameCustomHandler* const* handlers, int32_t count);
// Calls Stop on every handler in list order, then empties the list.
void Stop();
void SetServerInfo(const char* baseURL, const char* coreId, const char* bucket);
void ClearServerInfo();
void Update();
void OnEnteredBackground();
void OnEnteringForeground();
void OnMemoryWarning();
// The custom folder's engine path ("" before Initialise).
const char* GetFolder();
int32_t GetHandlerCount();

} // namespace TavSvcsGameCustom
