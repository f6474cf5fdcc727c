#pragma once

// The motion library: clips for a character's rig, made from readable
// motion descriptions (SCHEMA.md) and written as the asset writer's clip and
// event-track JSON. Clips come from key poses eased into one another, from a
// parametric gait (walk, jog, run) whose root trajectory moves exactly as far
// as the feet push it, from two-bone IK reaches onto a target at a marked
// time, from strikes (a hand or foot thrown along a path to a height, with
// tracks at the strike's moments), with overlays (breathing, head look, noise), mirrored variants by
// the rig's lf_/rt_ names, footstep events at contact frames and foot-plant
// duration tracks.

#include "BipedDescription.h"
#include "CharacterMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {

// An event track of a clip: discrete events at frames, or duration events
// over frame spans. Spans never run past the clip's last frame (a plant
// across a loop's end is split in two).
struct MotionTrack
{
    std::string name;
    bool duration = false;
    uint32_t runtimeID = 0;
    uint32_t userData = 0;
    struct Event
    {
        uint32_t frame = 0;
        uint32_t frames = 0; // duration events
        uint32_t userData = 0;
        // A duration event carries its user value only when it names one.
        bool namedUserData = false;
    };
    std::vector<Event> events; // in rising frame order
};

// A clip over every joint of a rig: local positions and rotations per frame
// (the trajectory joint's entries are the clip's trajectory channel).
struct MotionClip
{
    std::string name;
    double sampleFrequency = 30;
    uint32_t frames = 0;
    std::vector<std::vector<CharacterMath::Vec3>> positions; // [frame][joint]
    std::vector<std::vector<CharacterMath::Quat>> rotations;
    std::vector<MotionTrack> tracks;
    std::vector<std::string> formats; // "asa", "mba", "nsa", "qsa"

    double duration() const { return frames > 1 ? (frames - 1) / sampleFrequency : 0.0; }
};

// A clip of `frames` frames holding the bind pose.
MotionClip bindPoseClip(const BipedDescription& rig, uint32_t frames, double sampleFrequency);

// Joint positions and rotations of one frame in the frame of the trajectory
// joint's parent space (the world, when the trajectory is the root).
void clipFramePose(const BipedDescription& rig, const MotionClip& clip, uint32_t frame,
                   std::vector<CharacterMath::Vec3>& outPositions, std::vector<CharacterMath::Quat>& outRotations);

// The clip reflected through the character's sagittal plane (x = 0), with
// each lf_ joint's motion moved to its rt_ joint and back, and the tracks'
// left and right user data swapped. False (with the reason) when a side joint
// has no partner.
bool mirrorClip(const BipedDescription& rig, const MotionClip& clip, MotionClip& out, std::string& outError);

// What a motion description asks for, read strictly: false with
// "FILE: $.path: reason" on the first fault.
struct MotionLibraryOutput
{
    std::vector<MotionClip> clips;
};
bool buildMotionLibrary(const BipedDescription& rig, const std::string& json, const std::string& fileName,
                        MotionLibraryOutput& out, std::string& outError);

// The asset writer's JSON for the clips: one clip value per clip and format
// (file "<name>.<format>"), and assets: the event tracks and a string-table
// set naming each clip file and its format, identifiers from `firstID`.
void writeMotionLibraryJson(const BipedDescription& rig, const std::vector<MotionClip>& clips, uint32_t firstID,
                            std::vector<std::string>& outAssets, std::vector<std::string>& outClips);

} // namespace KinetraTools
