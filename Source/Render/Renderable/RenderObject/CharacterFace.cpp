#include "CharacterFace.h"

#include "GameRenderJointMapping.h"

#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How far a pupil travels across its eye white at a full look (metres).
constexpr float kPupilTravelX = 0.009f;
constexpr float kPupilTravelY = 0.010f;
// An emotion's face is at its fullest from half its intensity on: a single
// prod's stirring (0.35) already reads as a look, not a twitch.
constexpr float kIntensityForFullFace = 0.5f;
// A shut eye's height, a factor on its open one.
constexpr float kShutEye = 0.05f;

// One face joint's change for an expression: a move (metres, the head's
// frame), a roll about the face's forward axis (radians: the joint's +x side
// up) and a factor on its scale.
struct JointChange {
    float move[3] = {};
    float roll = 0.0f;
    float scale[3] = {1, 1, 1};
};

struct Expression {
    int32_t emotion = -1;
    JointChange joints[CharacterFace::kJoints];
};

// The faces of the emotions the character has. Lids are factors on their
// open scale (1 shut); the mouth halves meet in the middle, so rolling their
// outer ends up smiles and down frowns, and narrowing and stretching them
// makes an "O".
constexpr Expression kExpressions[] = {
    // ANGER: brows pulled down into a V, lids lowered to a glare, a frown.
    {0,
     {{}, {},
      {{}, 0.0f, {1, 4.0f, 1}}, {{}, 0.0f, {1, 4.0f, 1}},
      {{0, -0.008f, 0}, 0.5f, {1, 1, 1}}, {{0, -0.008f, 0}, -0.5f, {1, 1, 1}},
      {{0, -0.002f, 0}, -0.45f, {1, 1.4f, 1}}, {{0, -0.002f, 0}, 0.45f, {1, 1.4f, 1}}}},
    // SURPRISE: brows raised high, lids wide open, the mouth an "O".
    {4,
     {{}, {},
      {{}, 0.0f, {1, 0.2f, 1}}, {{}, 0.0f, {1, 0.2f, 1}},
      {{0, 0.012f, 0}, 0.0f, {1, 1, 1}}, {{0, 0.012f, 0}, 0.0f, {1, 1, 1}},
      {{0, -0.004f, 0}, 0.0f, {0.45f, 3.2f, 1}}, {{0, -0.004f, 0}, 0.0f, {0.45f, 3.2f, 1}}}},
    // ANNOYED: flat, low brows, heavy lids, the mouth a sulky slant.
    {5,
     {{}, {},
      {{}, 0.0f, {1, 6.0f, 1}}, {{}, 0.0f, {1, 6.0f, 1}},
      {{0, -0.01f, 0}, -0.15f, {1, 1, 1}}, {{0, -0.01f, 0}, 0.15f, {1, 1, 1}},
      {{}, 0.2f, {1, 1, 1}}, {{}, 0.2f, {1, 1, 1}}}},
};

const Expression* FindExpression(int32_t emotion)
{
    for (const Expression& e : kExpressions)
        if (e.emotion == emotion)
            return &e;
    return nullptr;
}

float Finite01(float v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

float FiniteSigned(float v)
{
    return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
}

// a x b, quaternions x, y, z, w.
void Multiply(const float a[4], const float b[4], float out[4])
{
    out[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    out[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    out[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    out[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
}

} // namespace

bool CharacterFace::Bind(const Tav3dInstance* instance)
{
    m_bound = false;
    const Tav3dSkeletonInstance* skeleton = instance ? instance->skeletonInstance : nullptr;
    if (!skeleton || !skeleton->skeleton)
        return false;
    for (int32_t j = 0; j < kJoints; ++j) {
        const int32_t index = skeleton->FindJoint(kJointNames[j]);
        if (index < 0 || index >= static_cast<int32_t>(skeleton->skeleton->joints.size()))
            return false;
        const Tav3dJoint& joint = skeleton->skeleton->joints[static_cast<size_t>(index)];
        BindPose& bind = m_bind[static_cast<size_t>(j)];
        bind.index = index;
        for (int c = 0; c < 3; ++c) {
            bind.translation[c] = joint.translation[c];
            bind.scale[c] = joint.scale[c];
        }
        for (int c = 0; c < 4; ++c)
            bind.rotation[c] = joint.rotation[c];
    }
    m_bound = true;
    return true;
}

void CharacterFace::Pose(Tav3dInstance* instance, const GameRenderFace& face) const
{
    Tav3dSkeletonInstance* skeleton = instance ? instance->skeletonInstance : nullptr;
    if (!m_bound || !skeleton)
        return;
    const float strength = std::min(1.0f, Finite01(face.intensity) / kIntensityForFullFace);
    const float fade = Finite01(face.crossFade);
    const Expression* current = FindExpression(face.currentEmotion);
    const Expression* next = FindExpression(face.nextEmotion);
    const float currentWeight = current ? strength * (1.0f - fade) : 0.0f;
    const float nextWeight = next ? strength * fade : 0.0f;
    const float look = Finite01(face.eyeWeight);
    const float blink = Finite01(face.blink);

    for (int32_t j = 0; j < kJoints; ++j) {
        const BindPose& bind = m_bind[static_cast<size_t>(j)];
        if (bind.index < 0 || bind.index >= static_cast<int32_t>(skeleton->joints.size()))
            continue;
        float move[3] = {};
        float roll = 0.0f;
        float scale[3] = {1, 1, 1};
        for (const auto& [expression, weight] : {std::pair{current, currentWeight}, std::pair{next, nextWeight}}) {
            if (!expression || weight <= 0.0f)
                continue;
            const JointChange& change = expression->joints[j];
            for (int c = 0; c < 3; ++c) {
                move[c] += weight * change.move[c];
                scale[c] += weight * (change.scale[c] - 1.0f);
            }
            roll += weight * change.roll;
        }
        if (j == kLeftPupil || j == kRightPupil) {
            move[0] -= FiniteSigned(face.eyeLR) * look * kPupilTravelX;
            move[1] -= FiniteSigned(face.eyeUD) * look * kPupilTravelY;
        }
        Tav3dJointInstance& joint = skeleton->joints[static_cast<size_t>(bind.index)];
        for (int c = 0; c < 3; ++c) {
            joint.translation[c] = bind.translation[c] + move[c];
            joint.scale[c] = bind.scale[c] * scale[c];
        }
        if (j == kLeftEye || j == kRightEye)
            joint.scale[1] *= 1.0f - (1.0f - kShutEye) * blink;
        if (j == kLeftLid || j == kRightLid) {
            // The lid's full height covers the eye: a blink takes it there
            // from wherever the expression holds it.
            const float open = std::min(1.0f, joint.scale[1]);
            joint.scale[1] = open + (1.0f - open) * blink;
        }
        const float turn[4] = {0.0f, 0.0f, std::sin(0.5f * roll), std::cos(0.5f * roll)};
        Multiply(bind.rotation, turn, joint.rotation);
        joint.flags |= GameRenderJointMapping::kLocalTransformSet;
    }
}
