#include "TavScaleformTestReset.h"

#include "TavFlashManager.h"
#include "TavScaleform.h"

void TavScaleformTestReset()
{
    TavFlashManager::Deinitialise();
    TavFlashManager::SetScreenClassCreatedEnabled(false);
    TavFlashManager::SetDoInterstitialCallback(nullptr);
    while (auto* n = TavScaleformMovie::GetList().GetHead())
        TavScaleformMovie::Destroy(n->item);
    while (auto* n = TavScaleform::GetList().GetHead())
        TavScaleform::Destroy(n->item);
    TavScaleform::SetLoader(nullptr);
    TavScaleformMovie::SetScreenSize(0, 0);
}
