/*
 * Decides which shape pairs collide, adjusts the contacts of some of them during the step, and
 * filters ray casts, all from the four filter words. The shader comes first: it drops a pair,
 * keeps it, or keeps it with the Modify flag, and that flag is what brings the pair to the contact
 * modifier. The modifier then sorts each pair again from the same words, so a rule changed in one
 * of the two usually needs a matching change in the other. The query filter stands apart and
 * shares only the word layout.
 */
#include "PhysicsFilter.h"

#include "TavMemory.h"

#include "platform/physics/Shape.h"

#include <algorithm>

namespace pp = platform::physics;
using namespace PhysicsFilter;

namespace {

constexpr uint32_t kGroupsBesideFloor = kGroupLevelStatic | kGroupFloor;

bool IsMarked(const pp::FilterData& data)
{
    return (data.word0 & kMarked) != 0;
}

bool IsKinematic(pp::FilterAttributes attributes)
{
    return (attributes & pp::FilterObject::Kinematic) != 0;
}

// A trampoline's surface: the trampoline group without the level's groups.
bool IsTrampoline(const pp::FilterData& data)
{
    return (data.word3 & kGroupTrampoline) && !(data.word3 & kGroupsBesideFloor);
}

// Whether a kept pair also goes through the contact modifier.
bool WantsModify(const pp::FilterData& a, const pp::FilterData& b)
{
    // Each rule names a role for either side, so both orders are tried and the answer does not
    // depend on which shape comes first. Word 3 of 0x400000 against 0x200000 asks for
    // modification; 0x400000 against 0x600000 does not, since the second is heavy too.
    for (int order = 0; order < 2; ++order) {
        const pp::FilterData& one = order == 0 ? a : b;
        const pp::FilterData& other = order == 0 ? b : a;
        if (IsMarked(one) && (other.word0 & kModifyAgainstMarked))
            return true;
        if ((one.word3 & kGroupHeavy) && (other.word3 & kGroupModifyBody) && !(other.word3 & kGroupHeavy))
            return true;
        if (IsMarked(one) && (other.word3 & (kGroupModifyBody | kGroupHittable | kGroupInteractive)))
            return true;
        if (IsTrampoline(one))
            return true;
    }
    return false;
}

} // namespace

pp::FilterResult PhysicsFilterShader(pp::FilterAttributes attributes0, pp::FilterData data0,
                                     pp::FilterAttributes attributes1, pp::FilterData data1, pp::PairFlags& outFlags,
                                     const void*, uint32_t)
{
    // Two kinematic actors are dropped before any filter word is looked at.
    if (IsKinematic(attributes0) && IsKinematic(attributes1)) {
        outFlags = 0;
        return pp::FilterResult::Suppress;
    }
    outFlags |= kReportedPair;
    const bool marked0 = IsMarked(data0);
    const bool marked1 = IsMarked(data1);
    // Two marked shapes are settled here, so the ignore masks and group rules below never apply to
    // them. With equal word 2, word-3 values 1 and 2 collide while 3 and 1 do not, as they share
    // bit 1; with different word 2 the pair is kept whatever the groups.
    if (marked0 && marked1) {
        // Parts of one body touch only when their groups are disjoint.
        if (data0.word2 != data1.word2 || (data0.word3 & data1.word3) == 0) {
            outFlags |= pp::PairFlag::Modify;
            return pp::FilterResult::Keep;
        }
        outFlags = 0;
        return pp::FilterResult::Suppress;
    }
    // The masks work in both directions: a capsule (word 0 has 0x08) is dropped against a shape
    // whose word 1 has 0x08, whichever of them is shape 0.
    if ((data0.word0 & data1.word1) || (data1.word0 & data0.word1)) {
        outFlags = 0;
        return pp::FilterResult::Suppress;
    }
    if ((marked0 && (data1.word3 & kGroupIgnoreBody)) || (marked1 && (data0.word3 & kGroupIgnoreBody))) {
        outFlags = 0;
        return pp::FilterResult::Suppress;
    }
    if ((marked1 && IsKinematic(attributes1) && !(data0.word1 & kLetsKinematicTouch)) ||
        (marked0 && IsKinematic(attributes0) && !(data1.word1 & kLetsKinematicTouch)))
        return pp::FilterResult::Suppress;
    if (WantsModify(data0, data1))
        outFlags |= pp::PairFlag::Modify;
    return pp::FilterResult::Keep;
}

void PhysicsContactModifier::onContactModify(std::span<pp::ContactModifyPair> pairs)
{
    // Asked once for the whole batch. Without a fighting object the kind is -1, which matches no
    // handler.
    const int32_t kind = fighting ? fighting->RoutineKind() : -1;
    const bool fights = std::find(std::begin(kFightingKinds), std::end(kFightingKinds), kind) !=
                        std::end(kFightingKinds);
    const float depthLimit = GetDepthLimit();
    for (pp::ContactModifyPair& pair : pairs) {
        if (!pair.shapes[0] || !pair.shapes[1])
            continue;
        const pp::FilterData d0 = pair.shapes[0]->simulationFilterData();
        const pp::FilterData d1 = pair.shapes[1]->simulationFilterData();
        const bool marked0 = IsMarked(d0);
        const bool marked1 = IsMarked(d1);
        pp::ContactSet& contacts = pair.contacts;

        if ((marked0 && (d1.word3 & kGroupHittable)) || (marked1 && (d0.word3 & kGroupHittable))) {
            // Outside a fighting routine these contacts stay as they were found, without the depth
            // limit. A true `fights` also implies that `fighting` is not null, which the call
            // below relies on.
            if (contacts.size() == 0 || !fights)
                continue;
            const int32_t hittableSide = (d0.word3 & kGroupHittable) ? 0 : 1;
            const pp::Shape& hittable = *pair.shapes[hittableSide];
            const pp::Shape& marked = *pair.shapes[1 - hittableSide];
            // The kit's normal points at shape 0: turn it towards the hittable.
            const float sign = hittableSide == 1 ? -1.0f : 1.0f;
            for (uint32_t i = 0; i < contacts.size(); ++i) {
                const pp::Vec3 n = contacts.normal(i);
                const pp::Vec3 normal{n.x * sign, n.y * sign, n.z * sign};
                if (fighting->FightingContact(marked, hittable, normal, contacts.point(i)) == 1)
                    contacts.setMaxImpulse(i, 0.0f);
            }
            continue;
        }
        // Reached only when the hittable case did not match, so a shape in both groups is handled
        // as hittable. Here too the pair skips the depth limit, whether or not a handler runs.
        if ((marked0 && (d1.word3 & kGroupInteractive)) || (marked1 && (d0.word3 & kGroupInteractive))) {
            if (kind != kObjectInteractionKind || !interaction)
                continue;
            const int32_t markedSide = (marked0 && (d1.word3 & kGroupInteractive)) ? 0 : 1;
            for (uint32_t i = 0; i < contacts.size(); ++i)
                if (interaction->InteractionContact(*pair.shapes[markedSide], *pair.shapes[1 - markedSide],
                                                    contacts.point(i)) == 1)
                    contacts.setMaxImpulse(i, 0.0f);
            continue;
        }
        // A trampoline's pairs stay as the kit found them: no depth limit,
        // so what lands on the mat sinks into it as far as the step takes it.
        if (IsTrampoline(d0) || IsTrampoline(d1))
            continue;
        const bool bodyOnBody = (marked0 && (marked1 || (d1.word0 & kModifyAgainstMarked))) ||
                                (marked1 && (d0.word0 & kModifyAgainstMarked));
        const bool bodyOnSolid = (marked0 && !(d1.word1 & kLetsKinematicTouch)) ||
                                 (marked1 && !(d0.word1 & kLetsKinematicTouch));
        // At the default 1 m/s and 1/30 s the limit is about 0.033 m: a separation of -0.10
        // becomes -0.033, while -0.01 or a positive gap is unchanged. Pairs without a marked shape
        // are left alone.
        if (bodyOnBody || bodyOnSolid)
            // A deep penetration is pushed out at most at the depenetration
            // speed, so a body part never shoots out of what it sank into.
            for (uint32_t i = 0; i < contacts.size(); ++i)
                contacts.setSeparation(i, std::max(contacts.separation(i), -depthLimit));
    }
}

PhysicsContactModifier& GetPhysicsContactModifier()
{
    // Every caller gets this same object, so the fields set on it before a simulation are the ones
    // the step reads.
    static PhysicsContactModifier modifier;
    return modifier;
}

pp::HitType PhysicsQueryFilter::Test(const pp::FilterData& shapeWords) const
{
    // The ignore tests come first and win over the required mask. With the default ignored owner,
    // shapes whose word 2 is all ones are skipped.
    if (shapeWords.word2 == ignoredOwner || (shapeWords.word0 & ignoreWord0) || (shapeWords.word1 & ignoreWord1))
        return pp::HitType::None;
    if (requiredWord3 != 0)
        return (shapeWords.word3 & requiredWord3) ? pp::HitType::Block : pp::HitType::None;
    return pp::HitType::Block;
}

pp::HitType PhysicsQueryFilter::preFilter(const pp::FilterData&, const pp::Shape& shape, uint16_t)
{
    return Test(shape.queryFilterData());
}

pp::HitType PhysicsQueryFilter::postFilter(const pp::FilterData&, const pp::QueryHit&)
{
    return pp::HitType::None;
}

TavMemoryId* PhysicsMemoryId()
{
    // Never deleted, so the id stays usable until the program ends.
    static TavMemoryId* id = new TavMemoryId("Physics");
    return id;
}
