/*
 * Builds up the process-wide UI state for a test and takes it down again, so a movie test calls
 * the first function before loading anything and the second in its tear-down.
 */
#include "TavScaleformTestReset.h"

#include "TavFile.h"
#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "TavTranslator.h"

bool TavScaleformTestStart(const std::string& folder, platform::flashui::Loader* loader)
{
    TavFile::SetResourceDirectory(folder.c_str());
    TavFile::SetCacheDirectory(folder.c_str());
    TavFile::SetDocumentsDirectory(folder.c_str());
    if (TavFile::InitialiseFileSystem() != 1)
        return false;
    TavTranslator::Initialise();
    TavScaleform::SetLoader(loader);
    TavScaleformMovie::SetScreenSize(1024, 768);
    return true;
}

void TavScaleformTestReset()
{
    TavFlashManager::Deinitialise();
    TavFlashManager::SetScreenClassCreatedEnabled(false);
    TavFlashManager::SetDoInterstitialCallback(nullptr);
    // Reads the head afresh on each pass, so Destroy has to unlink the item or the loop never
    // ends.
    while (auto* n = TavScaleformMovie::GetList().GetHead())
        TavScaleformMovie::Destroy(n->item);
    while (auto* n = TavScaleform::GetList().GetHead())
        TavScaleform::Destroy(n->item);
    TavScaleform::SetLoader(nullptr);
    TavScaleformMovie::SetScreenSize(0, 0);
}
