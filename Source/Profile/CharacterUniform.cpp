/*
 * Holds the player's current look and carries each change to the places that need it: the
 * profile's record, game event listeners, the renderer and the save request. Colours and names
 * take effect within the call. An outfit is only noted by RequestOutfit, and later Update calls
 * count down its delay and then apply it. The profile record is looked up at each use and may be
 * absent, in which case the worn values still change.
 */
#include "CharacterUniform.h"

#include "ProfileManager.h"
#include "SuitRenderCalls.h"
#include "UserProfile.h"

#include "GameEvents.h"
#include "ProfileSync.h"

#include "TavDebug.h"

#include <string>

namespace {

// Both are borrowed pointers set through the static setters, and both may be null.
CharacterUniform* g_player = nullptr;
CharacterUniform::UsernameTarget* g_usernameTarget = nullptr;

Customisation* Record()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->customisation : nullptr;
}

// Falls back to the default for an ID that the colour table does not hold, so a slot always gets a
// usable colour.
const UniformColour& SlotColour(const TavStringT& id)
{
    const UniformColour* colour = Customisation::FindColour(id);
    return colour ? *colour : Customisation::GetDefaultColour();
}

// The length of the valid UTF-8 sequence at text (0 when it is not one) and
// its code point.
size_t DecodeUtf8(const unsigned char* text, size_t left, uint32_t* outCodePoint)
{
    // The first byte is read before left is looked at, so the caller must pass at least one byte.
    const unsigned char lead = text[0];
    size_t length = 0;
    uint32_t point = 0;
    if (lead < 0x80) {
        *outCodePoint = lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only start overlong forms. The mask keeps the
    // lead byte's share of the code point.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0u) != 0x80u)
            return 0;
        // Each further byte adds six bits: E2 80 A8 goes from 0x2 to 0x80 to 0x2028.
        point = (point << 6) | (text[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and points above U+10FFFF are not valid.
    if ((length == 3 && point < 0x800) || (length == 4 && (point < 0x10000 || point > 0x10FFFF)) ||
        (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    *outCodePoint = point;
    return length;
}

} // namespace

CharacterUniform::CharacterUniform()
{
    // The applied outfit starts at 0, so a record with another outfit makes the first Update apply
    // it, while outfit 0 causes no call to the renderer.
    if (const Customisation* record = Record()) {
        m_suit = SlotColour(record->suitColour);
        m_belt = SlotColour(record->beltColour);
        m_headband = SlotColour(record->headbandColour);
        m_name = record->name;
        m_requestedOutfit = record->outfit;
    } else {
        m_suit = m_belt = m_headband = Customisation::GetDefaultColour();
    }
}

// One body serves the three slots: the caller passes the slot and a member pointer to the matching
// field of the record.
void CharacterUniform::SetColour(UniformColour& slot, TavStringT Customisation::*field, const char* slotName,
                                 const UniformColour& colour, int32_t save, int32_t silent)
{
    if (slot.ID == colour.ID)
        return;
    slot = colour;
    if (silent != 0)
        return;
    Customisation* record = Record();
    // The slot has changed by now, but a record that already agrees needs neither an event nor a
    // save. This happens after a silent preview is followed by a return to the stored colour.
    if (record && record->*field == colour.ID)
        return;
    GameEventString slotValue(slotName);
    GameEventString idValue(colour.ID);
    GameEvents::Broadcast2(kEventColourChanged, &slotValue, &idValue);
    if (record)
        record->*field = slot.ID;
    if (save == 1)
        ProfileSync::RequestSave();
}

void CharacterUniform::SetSuitColour(const UniformColour& colour, int32_t save, int32_t silent)
{
    SetColour(m_suit, &Customisation::suitColour, "Suit", colour, save, silent);
}

void CharacterUniform::SetBeltColour(const UniformColour& colour, int32_t save, int32_t silent)
{
    SetColour(m_belt, &Customisation::beltColour, "Belt", colour, save, silent);
}

void CharacterUniform::SetHeadbandColour(const UniformColour& colour, int32_t save, int32_t silent)
{
    SetColour(m_headband, &Customisation::headbandColour, "Headband", colour, save, silent);
}

TavStringT CharacterUniform::CleanName(const char* text)
{
    std::string kept;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text ? text : "");
    size_t left = std::char_traits<char>::length(text ? text : "");
    while (left > 0) {
        uint32_t point = 0;
        const size_t length = DecodeUtf8(bytes, left, &point);
        if (length == 0) {
            // Only one byte is dropped, so decoding picks up again at the next: E2 41 loses the E2
            // and keeps the letter A.
            ++bytes;
            --left;
            continue;
        }
        const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x2028 || point == 0x2029;
        if (!control) {
            // A character is kept whole or not at all: with 63 bytes kept, a two-byte one ends the
            // name. Removed control characters do not count towards the limit.
            if (kept.size() + length > kMaxNameBytes)
                break;
            kept.append(reinterpret_cast<const char*>(bytes), length);
        }
        bytes += length;
        left -= length;
    }
    return TavStringT(kept.c_str());
}

void CharacterUniform::SetName(const TavStringT& name, int32_t save)
{
    // Cleaned once at the start, so the event, the record and the user name target all receive the
    // same text.
    m_name = CleanName(name.CStr());
    GameEventString value(m_name);
    GameEvents::Broadcast1(kEventNameChanged, &value);
    if (Customisation* record = Record())
        record->SetTumboName(m_name);
    if (g_usernameTarget)
        g_usernameTarget->SetUsername(m_name);
    if (save == 1)
        ProfileSync::RequestSave();
}

void CharacterUniform::RequestOutfit(int32_t outfit, bool save, bool keepRecord, int32_t delay)
{
    // A new request replaces the whole of an earlier one, its remaining delay and save flags
    // included.
    m_requestedOutfit = outfit;
    m_save = save;
    m_keepRecord = keepRecord;
    m_delay = delay;
}

void CharacterUniform::ApplyOutfit(int32_t outfit)
{
    if (outfit == m_appliedOutfit)
        return;
    // Each call uses up one step: with a delay of 2, two calls only count down and the third
    // applies the outfit.
    if (m_delay > 0) {
        --m_delay;
        return;
    }
    const std::vector<OutfitEntry>& outfits = Customisation::GetOutfits();
    if (outfit < 0 || static_cast<size_t>(outfit) >= outfits.size()) {
        TavDebug::Printf("CharacterUniform: outfit %d is not in the outfit table; outfit 0 instead", outfit);
        outfit = 0;
        // The request is settled either way, so the update stops asking.
        m_requestedOutfit = 0;
        if (outfits.empty() || outfit == m_appliedOutfit)
            return;
    }
    m_appliedOutfit = outfit;
    // The number is used as a position in the table here, not compared with an entry's Index.
    SuitRender::SetSuit(outfits[static_cast<size_t>(outfit)].Asset.CStr());
    if (m_keepRecord)
        return;
    Customisation* record = Record();
    // A save is requested only when the record's outfit really changes.
    if (!record || record->outfit == outfit)
        return;
    record->outfit = outfit;
    if (m_save)
        ProfileSync::RequestSave();
}

void CharacterUniform::Update()
{
    if (m_requestedOutfit != m_appliedOutfit)
        ApplyOutfit(m_requestedOutfit);
}

void CharacterUniform::SetPlayerUniform(CharacterUniform* uniform)
{
    g_player = uniform;
}

CharacterUniform* CharacterUniform::GetPlayerUniform()
{
    return g_player;
}

void CharacterUniform::SetUsernameTarget(UsernameTarget* target)
{
    g_usernameTarget = target;
}
