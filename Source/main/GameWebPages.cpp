/*
 * Checks the address, then opens the in-app viewer from the screen's origin at the device's
 * current size.
 */
#include "GameWebPages.h"

#include "TavDevice.h"
#include "TavHTMLViewer.h"
#include "TavString.h"

void GameWebPages::Open(const char* address)
{
    // A null or empty address opens nothing.
    if (!address || !*address)
        return;
    constexpr uint32_t kBarAndFit = TavHTMLViewer::kFlagCloseButton | TavHTMLViewer::kFlagScalesToFit;
    TavHTMLViewer::Open(TavStringT(address), 0.0f, 0.0f, static_cast<float>(TavDevice::GetScreenWidth()),
                        static_cast<float>(TavDevice::GetScreenHeight()), kBarAndFit, nullptr, 0.6f, 0.6f, 0.6f);
}
