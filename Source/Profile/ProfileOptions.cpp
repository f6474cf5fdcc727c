/*
 * Maps three setting flags to bool members of the save's root, with the same keys in both
 * directions; a key changed here would orphan the stored choice.
 */
#include "ProfileOptions.h"

#include "TavDictionaryUtils.h"

void ProfileOptions::Save(TavDictionaryEntry* root) const
{
    TavDictionaryUtils::SetBool(root, "music", music);
    TavDictionaryUtils::SetBool(root, "sfx", sfx);
    TavDictionaryUtils::SetBool(root, "downloadwifi", downloadwifi);
}

void ProfileOptions::Load(const TavDictionaryEntry* root, bool)
{
    TavDictionaryUtils::GetBool(root, "music", &music);
    TavDictionaryUtils::GetBool(root, "sfx", &sfx);
    TavDictionaryUtils::GetBool(root, "downloadwifi", &downloadwifi);
}
