/*
 * Shares one list of specials and one group name by reference, so changes last until ResetStandIn
 * empties the list and restores the default name.
 */
#include "DeflectData.h"

#include "StandInRecord.h"

void DeflectData::Load()
{
    standins::Record("DeflectData::Load");
}

std::vector<DeflectData::Special>& DeflectData::GetSpecials()
{
    static std::vector<Special> specials;
    return specials;
}

std::string& DeflectData::GetSpecialsUnlockableGroupName()
{
    static std::string name = "DeflectSpecial";
    return name;
}

void DeflectData::ResetStandIn()
{
    GetSpecials().clear();
    GetSpecialsUnlockableGroupName() = "DeflectSpecial";
}
