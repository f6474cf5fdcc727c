#pragma once

// What the player character wears now: a colour for its suit, belt and
// headband, its name and its outfit. Made with the player character from the
// profile's customisation record and the customisation tables; changes go
// back to the record (game event 97 for a colour, 101 for the name) and ask
// for a profile save when the caller says so. An outfit is requested first and
// applied by the character's update (optionally some updates later), which
// hands the outfit's suit model to the character renderer. Main thread only
// after construction.

#include "Customisation.h"

#include <cstdint>

class CharacterUniform {
public:
    static constexpr int32_t kEventColourChanged = 97;
    static constexpr int32_t kEventNameChanged = 101;
    // The longest name kept, in bytes.
    static constexpr uint32_t kMaxNameBytes = 64;

    // Each slot takes the record's colour, or the table's first (white
    // without a table); the requested outfit is the record's.
    CharacterUniform();

    // Nothing when the slot already holds the colour's ID. silent 1 changes
    // only the slot; otherwise, unless the record already holds the ID, posts
    // 97 ("Suit", ID), stores the ID in the record and, with save 1, asks for
    // a profile save.
    void SetSuitColour(const UniformColour& colour, int32_t save, int32_t silent);
    void SetBeltColour(const UniformColour& colour, int32_t save, int32_t silent);
    void SetHeadbandColour(const UniformColour& colour, int32_t save, int32_t silent);
    // Control characters are removed and the text kept to valid UTF-8 (at
    // most kMaxNameBytes) before it is stored, posted (101) and handed to the
    // profile service as the user name, also when unchanged.
    void SetName(const TavStringT& name, int32_t save);
    // Applied by a later update: after delay updates, the renderer shows it;
    // the record follows unless keepRecord.
    void RequestOutfit(int32_t outfit, bool save, bool keepRecord, int32_t delay);
    // The character's update calls this with the requested outfit while it
    // differs from the applied one. An outfit that is no position of the
    // outfit table applies outfit 0 (nothing without outfits), logged.
    void ApplyOutfit(int32_t outfit);
    // The per-frame step: ApplyOutfit(requested) while they differ.
    void Update();

    const UniformColour& GetSuit() const { return m_suit; }
    const UniformColour& GetBelt() const { return m_belt; }
    const UniformColour& GetHeadband() const { return m_headband; }
    const TavStringT& GetName() const { return m_name; }
    int32_t GetAppliedOutfit() const { return m_appliedOutfit; }
    int32_t GetRequestedOutfit() const { return m_requestedOutfit; }

    // The player character's uniform (not owned; null: none).
    static void SetPlayerUniform(CharacterUniform* uniform);
    static CharacterUniform* GetPlayerUniform();
    // Where the user name goes (the online profile service, above the
    // profile).
    class UsernameTarget {
    public:
        virtual ~UsernameTarget() = default;
        virtual void SetUsername(const TavStringT& name) = 0;
    };
    // Not owned; it outlives its installation. Null: nowhere.
    static void SetUsernameTarget(UsernameTarget* target);
    // The text kept of a typed name: no control characters, valid UTF-8, at
    // most kMaxNameBytes bytes.
    static TavStringT CleanName(const char* text);

private:
    void SetColour(UniformColour& slot, TavStringT Customisation::*field, const char* slotName,
                   const UniformColour& colour, int32_t save, int32_t silent);

    UniformColour m_suit;
    UniformColour m_belt;
    UniformColour m_headband;
    TavStringT m_name;
    int32_t m_appliedOutfit = 0;
    int32_t m_requestedOutfit = 0;
    bool m_save = false;
    bool m_keepRecord = false;
    int32_t m_delay = 0;
};
