#pragma once

// The Tumbo's face on its suit's model: pupils that turn to where the
// character looks, upper lids that shut on a blink and an expression per
// emotion (brows and mouth), all by moving the model's own face joints
// ("lf_eye", "lf_pupil", "lf_upperLid", "lf_brow", "lf_mouth" and their
// "rt_" twins), which the animation rig does not have. A model without them
// keeps the face it was built with.
//
// A blink also closes the eye itself (the eye joint, at the eye's top,
// squashed towards the lid): in the game's view the pupils showed through a
// lid drawn a centimetre in front of them, and a shut eye shows no pupil
// however the lid is drawn.
//
// The inputs are what the character's mind writes into its network each
// frame: the eye angles and their weight, the blink, and the current and
// next emotion with the cross-fade and intensity between them.

#include <array>
#include <cstdint>

class Tav3dInstance;

struct GameRenderFace {
    // -1..1 as the look-at writes them (EyeLR and EyeUD): a positive EyeLR
    // looks to the character's right, a positive EyeUD down. Weighted by
    // `eyeWeight` (0..1).
    float eyeLR = 0.0f;
    float eyeUD = 0.0f;
    float eyeWeight = 0.0f;
    // 0 open .. 1 shut.
    float blink = 0.0f;
    // Emotion numbers (0 ANGER, 4 SURPRISE, 5 ANNOYED; any other: no
    // expression), the fade from the current to the next (0..1) and the
    // intensity of the blend (0..1).
    int32_t currentEmotion = -1;
    int32_t nextEmotion = -1;
    float crossFade = 0.0f;
    float intensity = 0.0f;
};

class CharacterFace {
public:
    enum Joint : int32_t {
        kLeftPupil,
        kRightPupil,
        kLeftLid,
        kRightLid,
        kLeftBrow,
        kRightBrow,
        kLeftMouth,
        kRightMouth,
        kLeftEye,
        kRightEye,
        kJoints
    };
    static constexpr const char* kJointNames[kJoints] = {"lf_pupil", "rt_pupil", "lf_upperLid", "rt_upperLid",
                                                         "lf_brow",  "rt_brow",  "lf_mouth",    "rt_mouth",
                                                         "lf_eye",   "rt_eye"};

    // Finds the face joints of the instance's skeleton and keeps their bind
    // pose (the instance as made). False, and the face left alone, when the
    // model has no skeleton or lacks one of them.
    bool Bind(const Tav3dInstance* instance);
    void Unbind() { m_bound = false; }
    bool IsBound() const { return m_bound; }

    // Sets the face joints' local transforms on an instance of the bound
    // model; the caller recomputes its world transforms.
    void Pose(Tav3dInstance* instance, const GameRenderFace& face) const;

private:
    struct BindPose {
        int32_t index = -1;
        float translation[3] = {};
        float rotation[4] = {0, 0, 0, 1};
        float scale[3] = {1, 1, 1};
    };
    std::array<BindPose, kJoints> m_bind{};
    bool m_bound = false;
};
