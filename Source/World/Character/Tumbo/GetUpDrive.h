#pragma once

// The get-up's lift. The network's get-up plays its clip over the body's
// own balance, which cannot lift a body off the ground: lying, it stays
// lying. While the get-up's hard-keyframe phase and its blend back play
// over a body that lies on the ground (from the first step it is seen lying
// on, for the rest of the phase), every part of the body is driven by
// velocity onto the get-up clip's pose, within its joint limits, colliding
// with what it meets and gravity compensated. The clip is laid where and as
// the body lies: its lying pose's hips on the body's hips, its head towards
// the body's head, its root on the floor under them. The drive's strength
// ramps in over a quarter second, so the parts take up the pose rather than
// jump to it. After the phase the body is held in the clip's last pose until
// the animation takes it (unheld it folds up before its balance starts),
// and let go over kRampOut.
//
// A body that stands (or crouches) when asked to get up from lying is left
// to its balance: pulled onto the clip's lying start it would be thrown down
// or across the courtyard. A body still on its feet under a standing clip
// (the steadying after a push it stayed up under) is driven onto that clip
// where it stands, from the soft phase's first step on: left to its balance
// it would sink to the ground. Through the soft phase (whose trajectory
// override carries the character's root with the body) and while a push
// lasts, the clip is stood under the body's hips each step; the hard phase
// keeps it where it was last stood, so a pushed body is steadied where the
// push took it, not pulled back to where it stood.
//
// A push on a part of the body (a poke, a hit) loosens the grip: while the
// push lasts the drive does not pull the parts back onto the clip, and it
// takes them up again over kRampIn once the push has faded, so the pushed
// part is seen to give and come back instead of being held where the clip
// has it (at full grip the drive took a poke's push away within a step).
// The drive still bears the body's weight meanwhile: let go altogether, the
// body folds up under the push. A standing body is taken up again from the
// pose the push left it in, over the grip's ramp, not straight onto the
// clip.

#include "QMP/Matrix34.h"

#include <cstdint>
#include <memory>

namespace QMP {
struct DataBuffer;
}
namespace KR {
class PhysicsRig;
}

class GetUpDrive {
public:
    // The hips (over the floor under them) at most this high: the body
    // lies. Standing they are about
    // 0.42 m up, crouched 0.27 m.
    static constexpr float kLyingHipHeight = 0.22f;
    // The hips (over the floor, or over a clip's root) at least this high:
    // the body, or the clip, stands.
    static constexpr float kStandingHipHeight = 0.32f;
    static constexpr float kRampIn = 0.25f;
    static constexpr float kHoldFor = 0.8f;
    static constexpr float kRampOut = 0.3f;
    // Bounds on the drive's change of a part's velocity (per second at full
    // strength): a part knocked away comes back over a few steps.
    static constexpr float kMaxLinearAcceleration = 400.0f;
    static constexpr float kMaxAngularAcceleration = 4000.0f;
    // The fastest the lift turns a part (rad/s): the physics lets no part
    // keep a faster spin, and a faster one asked for each step threw a
    // lying body faster every step, tens of metres up
    // (PhysicsRig::limitAngularVelocities).
    static constexpr float kMaxSpin = 7.0f;

    // The clip's root laid so that the clip's hips (clipHips, about an
    // identity root) lie on the body's hips along the ground, the clip's
    // hips-to-head direction along the ground turned onto the body's, and
    // the root at the floor's height. A direction with nothing along the
    // ground (hips under the head) keeps the clip unturned.
    static QMP::Matrix34 LayClip(const QMP::Vector3& clipHips, const QMP::Vector3& clipHead,
                                 const QMP::Vector3& bodyHips, const QMP::Vector3& bodyHead, float floorHeight);

    // The standing clip's root stood so that the clip's hips (clipHips,
    // about an identity root) stand over the body's hips and face as they
    // do (turned about the vertical only), the root at the floor's height.
    static QMP::Matrix34 StandClip(const QMP::Matrix34& clipHips, const QMP::Matrix34& bodyHips, float floorHeight);

    // The rig parts giving the hips and the head (-1: the rig lacks one,
    // and nothing is ever driven).
    void Bind(int32_t hipsPart, int32_t headPart);

    // The get-up's phase the network plays: none, its soft-keyframe phase
    // (a lying body left to its balance, a standing one steadied on the
    // standing clip), or its hard-keyframe phase or blend back.
    enum class Phase : uint8_t { kNone, kSoft, kHard };

    // Where the network has the body once no get-up phase plays: on its way
    // to the animation (or a state of its own that takes over the get-up's
    // end, the drunk stagger), back in it, or let go to its behaviours with
    // no animation (a get-up left for a reaction or a grab).
    enum class After : uint8_t { kHandingOver, kFollows, kLetGo };

    // One physics step. `phase`: the network's get-up phase; `after`: where
    // the body is when no phase plays; `pose`: the phase's clip pose this
    // frame (null when the network did not make it). Between the get-up's
    // end and the animation taking the body (at most kHoldFor) the body is
    // held in the clip's last pose: unheld it would fold up before its
    // balance starts. A get-up left for the behaviours lets the body go at
    // once: held, it hung in the clip's pose out of action (kLetGo).
    void Step(KR::PhysicsRig& rig, Phase phase, After after, const QMP::DataBuffer* pose, float dt);

    // Whether the body lies: its hips at most kLyingHipHeight over the
    // floor under them (false unbound or with no floor within reach).
    bool Lies(const KR::PhysicsRig& rig) const { return FloorUnderLyingHips(rig, nullptr); }

    // Whether the last step drove the body.
    bool IsDriving() const { return m_driving; }
    // Whether the current get-up has seen the body lying and lifts it.
    bool IsLifting() const { return m_state == State::kLifting; }
    float GetStrength() const { return m_strength; }
    // A push on a part of the body this step: the drive's grip goes and
    // comes back over kRampIn after the push (see the top).
    void Yield() { m_grip = 0.0f; }
    // The share of its hold the drive had this step (0 just after a push,
    // 1 once it has taken the body up again).
    float GetGrip() const { return m_gripNow; }


private:
    enum class State : uint8_t { kNone, kLifting, kHolding };
    // Lies, and the floor under the hips (when given).
    bool FloorUnderLyingHips(const KR::PhysicsRig& rig, QMP::Vector3* outFloor) const;
    // The floor within reach under the hips, and the hips' height over it.
    bool FloorUnderHips(const KR::PhysicsRig& rig, QMP::Vector3* outFloor, float* outHeight) const;
    // Whether the clip's hips (about an identity root) stand; the hips'
    // transform when asked.
    bool ClipStands(const KR::PhysicsRig& rig, const QMP::DataBuffer& pose, QMP::Matrix34* outHips) const;
    // `standingOnly`: only a body on its feet under a standing clip.
    bool Begin(KR::PhysicsRig& rig, const QMP::DataBuffer& pose, bool standingOnly);
    void Keep(const QMP::DataBuffer& pose);
    // A copy of `pose` in `storage` (sized once, at the first, and again
    // only for a larger pose), usable where it lies.
    static QMP::DataBuffer* Copy(const QMP::DataBuffer& pose, std::unique_ptr<QMP::Vector3[]>& storage,
                                 uint32_t& size);
    // The pose the drive takes a standing body up onto as its grip comes
    // back after a push: from the pose the push left it in (read from the
    // body when `begins`) to the clip's, by the grip.
    const QMP::DataBuffer& Returning(KR::PhysicsRig& rig, const QMP::DataBuffer& pose, bool begins);
    void Drive(KR::PhysicsRig& rig, const QMP::DataBuffer& pose, float dt);

    int32_t m_hipsPart = -1;
    int32_t m_headPart = -1;
    State m_state = State::kNone;
    QMP::Matrix34 m_root;
    float m_time = 0.0f;
    float m_held = 0.0f;
    // The clip's last pose, kept for the hold (sized once, at the first).
    std::unique_ptr<QMP::Vector3[]> m_keptStorage;
    uint32_t m_keptSize = 0;
    QMP::DataBuffer* m_kept = nullptr;
    float m_strength = 0.0f;
    // The share of the drive's acceleration bounds it uses: 0 at a push,
    // back to 1 over kRampIn.
    float m_grip = 1.0f;
    float m_gripNow = 1.0f; // this step's
    // The body's pose as the grip began to come back (relative to m_root),
    // and this step's target between it and the clip's.
    std::unique_ptr<QMP::Vector3[]> m_leftStorage;
    uint32_t m_leftSize = 0;
    QMP::DataBuffer* m_left = nullptr;
    std::unique_ptr<QMP::Vector3[]> m_targetStorage;
    uint32_t m_targetSize = 0;
    QMP::DataBuffer* m_target = nullptr;
    bool m_returning = false; // the last step drove onto m_target
    bool m_driving = false;
    // The get-up steadies a body on its feet on a standing clip (not a
    // lying one it lifts).
    bool m_standing = false;
};
