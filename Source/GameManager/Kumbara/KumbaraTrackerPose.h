#pragma once

// Recognises the Tumbo held by the player (two touches or more) in one of
// seven body poses: its hands and ankles, seen from its hip, are compared
// with the seven reference poses; the closest pose and how close it is
// drive two control parameters of its network, and a pose held close
// enough, moving as required, for long enough is reported every frame
// ({"PoseType": the pose's name, "UserData": "Tumbo"}).
//
// The reference positions come from joint samples of the network cache; the
// tolerances and hold times from "Media/Kumbara/Poses.json", read at the
// first update with a positive frame time.

#include "Kumbara/KumbaraTracker.h"

#include "TavString.h"

#include <cstdint>

struct TavJSONValue;

struct KumbaraPoseLimb {
    float target[4] = {}; // reference position in the reference hip's frame
    float distance = 0.25f;
    float motion = 0.0f; // smallest smoothed speed to keep; 0: no test
    bool groundContact = false;
};

struct KumbaraPose {
    // Left hand, right hand, left ankle, right ankle.
    KumbaraPoseLimb limbs[4];
    uint32_t nameId = 0;
    TavStringT name{""};
    TavStringT text{""};
    float distanceDuration = 0.3f;
    float motionDuration = 0.5f;
    float groundContactDuration = 0.3f;
    float limbSpeeds[4] = {};
    float points = 0.0f;
};

class KumbaraTrackerPose final : public KumbaraTracker {
public:
    static constexpr int32_t kPoseCount = 7;
    static constexpr const char* kPosesPath = "Media/Kumbara/Poses.json";
    // The first network-cache joint sample of each slot (the hip; the four
    // limbs follow).
    static constexpr int32_t kFirstSamples[kPoseCount] = {199, 194, 204, 209, 214, 219, 224};

    int32_t GetValueType() const override { return kKumbaraValueInt; }
    void Update(float dt) override;

    // Fills the slots that the file's "Poses" objects name; an object whose
    // "PoseIndex" is missing or outside 0-6 is skipped with a log. Returns
    // the number of slots filled.
    int32_t LoadPoses(const TavJSONValue* root);
    void MeasurePose(int32_t slot, int32_t firstSample);
    // Smooths the measured limbs' speeds; whether every limb keeps its motion.
    bool UpdateLimbSpeeds(KumbaraPose& pose);

    const KumbaraPose& GetPose(int32_t slot) const { return m_poses[slot]; }
    KumbaraPose& GetPoseForEdit(int32_t slot) { return m_poses[slot]; }
    // Marks the table loaded, so the first update reads no file (tests).
    void SetPosesLoaded() { m_posesLoaded = true; }
    float GetDistanceTime() const { return m_distanceTime; }
    float GetMotionTime() const { return m_motionTime; }
    float GetContactTime() const { return m_contactTime; }

private:
    void ResetHold();

    KumbaraPose m_poses[kPoseCount];
    bool m_posesLoaded = false;
    float m_distanceTime = 0.0f;
    float m_motionTime = 0.0f;
    float m_contactTime = 0.0f;
};
