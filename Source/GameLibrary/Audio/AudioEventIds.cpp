/*
 * Defines the audio event ids as hashes of their names, plus two tables for walking through them
 * by position. The position links the three lists: kNames[i], the i-th constant and GetAll()[i]
 * belong together, so 1 gives "Voice", Voice and &Voice. Nothing checks this at run time; an entry
 * added, moved or removed in one list has to change in the others, and kCount with it. The header
 * must be included here: its extern declarations give the constants external linkage, which a
 * const at namespace scope lacks by default.
 */
#include "AudioEventIds.h"

namespace AudioEventIds {

// Plain literals, usable before any constant has been hashed. More than kCount initialisers do not
// compile, but fewer do and leave null at the end, so a forgotten name shows up only as a null
// last entry, with every name after the gap one place too early.
const char* const kNames[kCount] = {
    "Default",
    "Voice",
    "Ambience",
    "BalloonDeflateLong",
    "BalloonDeflateShort",
    "BalloonInflate",
    "BalloonPop",
    "BalloonTie",
    "BellRing",
    "Bounce",
    "Crank",
    "CrankSpin",
    "Creak",
    "Collected",
    "CollisionAttack",
    "CollisionGround",
    "CollisionTumbo",
    "CollisionTumboFall",
    "CollisionTumboLand",
    "CollisionObject",
    "Created",
    "CollisionSlide",
    "Destroy",
    "Footstep",
    "FootstepLeft",
    "FootstepOld",
    "FootstepRight",
    "Fired",
    "Hammerspace",
    "IceSkateStep",
    "IceSkateStepPose1",
    "IceSkateStepPose2",
    "HiFive",
    "InteractionProd",
    "ObjectDropped",
    "Open",
    "Produce",
    "PurchaseCash",
    "Rotate",
    "Squeak",
    "Scrub",
    "StateActionIdle",
    "StateActionGoToTarget",
    "TapScreen",
    "TurnedOff",
    "TurnedOn",
    "VoTumboAttack",
    "VoTumboAttackSkill1",
    "VoTumboAttackSkill2",
    "VoTumboAttackSkill3",
    "VoTumboAttackDreaming",
    "VoTumboAttackPullback",
    "VoTumboLand",
    "VoTumboLaughterLow",
    "VoTumboLaughterHigh",
    "VoTumboPostLaughterHigh",
    "VoTumboPostLaughterLow",
    "VoTumboPostLaughterRun",
    "VoTumboPostSneeze",
    "VoTumboPreSneeze1",
    "VoTumboPreSneeze2",
    "VoTumboPreSneeze3",
    "VoTumboPreSneeze4",
    "VoTumboSneeze",
    "VoTumboSneezeCatch",
    "VoTumboSnoreBreatheIn",
    "VoTumboSnoreBreatheOut",
    "VoTumboStroked",
    "VoTumboWakeUp",
    "VoTumboYawn",
    "XpOrbCollected",
    "XpOrbCreated",
    "XpOrbSeeking",
    "BeltPresentationMusic",
    "LevelUpPopup",
    "MasteredPopup",
    "NewMovePopup",
    "BELTAPPEAR",
    "CAMERASHUTTER",
    "DRAWCLOSE",
    "CHANGECLOTHING",
    "CHESTCREAKOPEN",
    "MINIGAMESTART",
    "MINIGAMESTART_UI",
    "DRAWSOPEN",
    "POTIONCANCEL",
    "POTIONOPEN",
    "QMPURCHASE",
    "QMPURCHASE",
    "SCREENTAP",
    "SCROLL",
    "WORLDCLEAR",
    "WORKBENCHFINISHREPAIR",
    "WORKBENCHSTARTREPAIR",
    "DUSTINSTANCES",
};

// Hashed once, at start-up, before main.
const TavHashId Default("Default");
// The id is the hash of the string, not of the constant's own identifier. Renaming the constant
// changes nothing for the data, while changing a letter in the string gives an id that no longer
// matches entries made from the old name. Initialisers run from top to bottom within this file,
// but their order against the globals of other files is not fixed, so a global elsewhere must not
// read an id while it is being constructed.
const TavHashId Voice("Voice");
const TavHashId Ambience("Ambience");
const TavHashId BalloonDeflateLong("BalloonDeflateLong");
const TavHashId BalloonDeflateShort("BalloonDeflateShort");
const TavHashId BalloonInflate("BalloonInflate");
const TavHashId BalloonPop("BalloonPop");
const TavHashId BalloonTie("BalloonTie");
const TavHashId BellRing("BellRing");
const TavHashId Bounce("Bounce");
const TavHashId Crank("Crank");
const TavHashId CrankSpin("CrankSpin");
const TavHashId Creak("Creak");
const TavHashId Collected("Collected");
const TavHashId CollisionAttack("CollisionAttack");
const TavHashId CollisionGround("CollisionGround");
const TavHashId CollisionTumbo("CollisionTumbo");
const TavHashId CollisionTumboFall("CollisionTumboFall");
const TavHashId CollisionTumboLand("CollisionTumboLand");
const TavHashId CollisionObject("CollisionObject");
const TavHashId Created("Created");
// Follows Created instead of the other Collision ids. This is position 21 in all three lists, so
// sorting one of them alone would break the match.
const TavHashId CollisionSlide("CollisionSlide");
const TavHashId Destroy("Destroy");
const TavHashId Footstep("Footstep");
const TavHashId FootstepLeft("FootstepLeft");
const TavHashId FootstepOld("FootstepOld");
const TavHashId FootstepRight("FootstepRight");
const TavHashId Fired("Fired");
const TavHashId Hammerspace("Hammerspace");
const TavHashId IceSkateStep("IceSkateStep");
const TavHashId IceSkateStepPose1("IceSkateStepPose1");
const TavHashId IceSkateStepPose2("IceSkateStepPose2");
const TavHashId HiFive("HiFive");
const TavHashId InteractionProd("InteractionProd");
const TavHashId ObjectDropped("ObjectDropped");
const TavHashId Open("Open");
const TavHashId Produce("Produce");
const TavHashId PurchaseCash("PurchaseCash");
const TavHashId Rotate("Rotate");
const TavHashId Squeak("Squeak");
const TavHashId Scrub("Scrub");
const TavHashId StateActionIdle("StateActionIdle");
const TavHashId StateActionGoToTarget("StateActionGoToTarget");
const TavHashId TapScreen("TapScreen");
const TavHashId TurnedOff("TurnedOff");
const TavHashId TurnedOn("TurnedOn");
const TavHashId VoTumboAttack("VoTumboAttack");
// Numbered variants are separate hashes with no arithmetic between them. To pick skill 1 to 3 by
// number, go through the position: 46 plus the number, so skill 3 is at 49.
const TavHashId VoTumboAttackSkill1("VoTumboAttackSkill1");
const TavHashId VoTumboAttackSkill2("VoTumboAttackSkill2");
const TavHashId VoTumboAttackSkill3("VoTumboAttackSkill3");
const TavHashId VoTumboAttackDreaming("VoTumboAttackDreaming");
const TavHashId VoTumboAttackPullback("VoTumboAttackPullback");
const TavHashId VoTumboLand("VoTumboLand");
const TavHashId VoTumboLaughterLow("VoTumboLaughterLow");
const TavHashId VoTumboLaughterHigh("VoTumboLaughterHigh");
// High comes before Low here, the reverse of the two laughter ids above: positions 53 to 56 run
// Low, High, High, Low.
const TavHashId VoTumboPostLaughterHigh("VoTumboPostLaughterHigh");
const TavHashId VoTumboPostLaughterLow("VoTumboPostLaughterLow");
const TavHashId VoTumboPostLaughterRun("VoTumboPostLaughterRun");
const TavHashId VoTumboPostSneeze("VoTumboPostSneeze");
const TavHashId VoTumboPreSneeze1("VoTumboPreSneeze1");
const TavHashId VoTumboPreSneeze2("VoTumboPreSneeze2");
const TavHashId VoTumboPreSneeze3("VoTumboPreSneeze3");
const TavHashId VoTumboPreSneeze4("VoTumboPreSneeze4");
const TavHashId VoTumboSneeze("VoTumboSneeze");
const TavHashId VoTumboSneezeCatch("VoTumboSneezeCatch");
const TavHashId VoTumboSnoreBreatheIn("VoTumboSnoreBreatheIn");
const TavHashId VoTumboSnoreBreatheOut("VoTumboSnoreBreatheOut");
const TavHashId VoTumboStroked("VoTumboStroked");
const TavHashId VoTumboWakeUp("VoTumboWakeUp");
const TavHashId VoTumboYawn("VoTumboYawn");
const TavHashId XpOrbCollected("XpOrbCollected");
const TavHashId XpOrbCreated("XpOrbCreated");
const TavHashId XpOrbSeeking("XpOrbSeeking");
const TavHashId BeltPresentationMusic("BeltPresentationMusic");
const TavHashId LevelUpPopup("LevelUpPopup");
const TavHashId MasteredPopup("MasteredPopup");
const TavHashId NewMovePopup("NewMovePopup");
// From here to the end, positions 77 to 94, constants and strings are in capitals. SCREENTAP is a
// different id from TapScreen above, since its words are in another order.
const TavHashId BELTAPPEAR("BELTAPPEAR");
const TavHashId CAMERASHUTTER("CAMERASHUTTER");
const TavHashId DRAWCLOSE("DRAWCLOSE");
const TavHashId CHANGECLOTHING("CHANGECLOTHING");
const TavHashId CHESTCREAKOPEN("CHESTCREAKOPEN");
const TavHashId MINIGAMESTART("MINIGAMESTART");
const TavHashId MINIGAMESTART_UI("MINIGAMESTART_UI");
// Spelled with DRAWS, unlike DRAWCLOSE. The string is what gets hashed, so evening out the
// spelling would change the id.
const TavHashId DRAWSOPEN("DRAWSOPEN");
const TavHashId POTIONCANCEL("POTIONCANCEL");
const TavHashId POTIONOPEN("POTIONOPEN");
const TavHashId QMPURCHASE("QMPURCHASE");
// Hashes the same string as QMPURCHASE, so the two ids are equal in value. They are still separate
// objects at positions 87 and 88 with different addresses: a search by value from the start stops
// at 87, and a map keyed by id holds one entry for both.
const TavHashId QMPURCHASE2("QMPURCHASE");
const TavHashId SCREENTAP("SCREENTAP");
const TavHashId SCROLL("SCROLL");
const TavHashId WORLDCLEAR("WORLDCLEAR");
const TavHashId WORKBENCHFINISHREPAIR("WORKBENCHFINISHREPAIR");
const TavHashId WORKBENCHSTARTREPAIR("WORKBENCHSTARTREPAIR");
const TavHashId DUSTINSTANCES("DUSTINSTANCES");

// The caller does not own the array, which lives as long as the program. It holds exactly kCount
// pointers and no closing null, so a loop must stop at kCount; the last valid position is 94.
const TavHashId* const* GetAll()
{
    // Holds only addresses of globals, which are fixed before any code runs, so the table itself
    // is right even before the ids are hashed. Reading an id through it has to wait until they
    // are.
    static const TavHashId* const all[kCount] = {
        &Default,
        &Voice,
        &Ambience,
        &BalloonDeflateLong,
        &BalloonDeflateShort,
        &BalloonInflate,
        &BalloonPop,
        &BalloonTie,
        &BellRing,
        &Bounce,
        &Crank,
        &CrankSpin,
        &Creak,
        &Collected,
        &CollisionAttack,
        &CollisionGround,
        &CollisionTumbo,
        &CollisionTumboFall,
        &CollisionTumboLand,
        &CollisionObject,
        &Created,
        &CollisionSlide,
        &Destroy,
        &Footstep,
        &FootstepLeft,
        &FootstepOld,
        &FootstepRight,
        &Fired,
        &Hammerspace,
        &IceSkateStep,
        &IceSkateStepPose1,
        &IceSkateStepPose2,
        &HiFive,
        &InteractionProd,
        &ObjectDropped,
        &Open,
        &Produce,
        &PurchaseCash,
        &Rotate,
        &Squeak,
        &Scrub,
        &StateActionIdle,
        &StateActionGoToTarget,
        &TapScreen,
        &TurnedOff,
        &TurnedOn,
        &VoTumboAttack,
        &VoTumboAttackSkill1,
        &VoTumboAttackSkill2,
        &VoTumboAttackSkill3,
        &VoTumboAttackDreaming,
        &VoTumboAttackPullback,
        &VoTumboLand,
        &VoTumboLaughterLow,
        &VoTumboLaughterHigh,
        &VoTumboPostLaughterHigh,
        &VoTumboPostLaughterLow,
        &VoTumboPostLaughterRun,
        &VoTumboPostSneeze,
        &VoTumboPreSneeze1,
        &VoTumboPreSneeze2,
        &VoTumboPreSneeze3,
        &VoTumboPreSneeze4,
        &VoTumboSneeze,
        &VoTumboSneezeCatch,
        &VoTumboSnoreBreatheIn,
        &VoTumboSnoreBreatheOut,
        &VoTumboStroked,
        &VoTumboWakeUp,
        &VoTumboYawn,
        &XpOrbCollected,
        &XpOrbCreated,
        &XpOrbSeeking,
        &BeltPresentationMusic,
        &LevelUpPopup,
        &MasteredPopup,
        &NewMovePopup,
        &BELTAPPEAR,
        &CAMERASHUTTER,
        &DRAWCLOSE,
        &CHANGECLOTHING,
        &CHESTCREAKOPEN,
        &MINIGAMESTART,
        &MINIGAMESTART_UI,
        &DRAWSOPEN,
        &POTIONCANCEL,
        &POTIONOPEN,
        &QMPURCHASE,
        &QMPURCHASE2,
        &SCREENTAP,
        &SCROLL,
        &WORLDCLEAR,
        &WORKBENCHFINISHREPAIR,
        &WORKBENCHSTARTREPAIR,
        &DUSTINSTANCES,
    };
    return all;
}

} // namespace AudioEventIds
