#include "Tav3dAnimationController.h"

#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "TavMatrix.h"

#include <cmath>

namespace {

enum : int32_t { kNode = 0, kJoint = 1, kPlacement = 2 };

// 3x3 affine maps of (u, v, 1) row vectors.
struct Affine {
    double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

Affine Multiply(const Affine& a, const Affine& b)
{
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Affine Translation(double x, double y)
{
    Affine t;
    t.m[2][0] = x;
    t.m[2][1] = y;
    return t;
}

} // namespace

Tav3dInstanceAnimationController::Tav3dInstanceAnimationController(Tav3dInstance* instance) : owner(instance)
{
    nodeChannels.resize(instance->allSubInstances.size());
    if (instance->skeletonInstance)
        jointChannels.resize(instance->skeletonInstance->joints.size());
    placementChannels.resize(instance->scene->placementAnimations.size());
}

Tav3dInstanceAnimationController* Tav3dInstance::CreateAnimationController()
{
    auto* controller = new Tav3dInstanceAnimationController(this);
    controller->nextController = animationControllers;
    if (animationControllers)
        animationControllers->previousController = controller;
    animationControllers = controller;
    return controller;
}

void Tav3dInstanceAnimationController::Destroy(Tav3dInstanceAnimationController* controller)
{
    if (!controller)
        return;
    if (controller->previousController)
        controller->previousController->nextController = controller->nextController;
    else if (controller->owner)
        controller->owner->animationControllers = controller->nextController;
    if (controller->nextController)
        controller->nextController->previousController = controller->previousController;
    delete controller;
}

int32_t Tav3dInstanceAnimationController::SetAnimation(const char* name, uint8_t loopIn)
{
    const Tav3dDatabase* database = owner->scene->database;
    current = database && name ? database->GetNameTable(Tav3dNameTable::kSceneAnimations).Find(name) : -1;
    next = -1;
    mode = 0;
    loop = loopIn;
    return current;
}

void Tav3dInstanceAnimationController::SetTransition(const char* fromName, const char* toName, int32_t modeIn,
                                                     uint8_t nextLoopIn)
{
    const Tav3dDatabase* database = owner->scene->database;
    const Tav3dNameTable* names = database ? &database->GetNameTable(Tav3dNameTable::kSceneAnimations) : nullptr;
    current = names && fromName ? names->Find(fromName) : -1;
    next = names && toName ? names->Find(toName) : -1;
    mode = modeIn;
    state = kTransition;
    savedLoop = loop;
    savedTime = time;
    nextLoop = nextLoopIn;
    for (Channel& c : nodeChannels)
        c.switched = 0;
}

int32_t Tav3dInstanceAnimationController::FindTrack(int32_t kind, int32_t index, int32_t animation) const
{
    const Tav3dDatabase* database = owner->scene->database;
    if (animation < 0 || !database)
        return -1;
    switch (kind) {
    case kNode:
        for (int32_t track : owner->allSubInstances[static_cast<size_t>(index)].scene->sceneAnimations)
            if (track >= 0 && static_cast<size_t>(track) < database->sceneAnimations.size() &&
                database->sceneAnimations[static_cast<size_t>(track)].clipId == animation)
                return track;
        return -1;
    case kJoint:
        return owner->skeletonInstance->skeleton->FindAnimation(index, database->sceneAnimations, animation);
    default: {
        const int32_t track = owner->scene->placementAnimations[static_cast<size_t>(index)];
        return track >= 0 && static_cast<size_t>(track) < database->placementAnimations.size() &&
                       database->placementAnimations[static_cast<size_t>(track)].clipId == animation
                   ? track
                   : -1;
    }
    }
}

int32_t Tav3dInstanceAnimationController::KeyCount(int32_t kind, int32_t track) const
{
    const Tav3dDatabase* database = owner->scene->database;
    return kind == kPlacement ? database->placementAnimations[static_cast<size_t>(track)].keyCount
                              : database->sceneAnimations[static_cast<size_t>(track)].keyCount;
}

int32_t Tav3dInstanceAnimationController::LoopCount(int32_t kind, int32_t track, uint8_t loopFlag, double at) const
{
    const Tav3dDatabase* database = owner->scene->database;
    const Tav3dPlayPosition position{loopFlag, at};
    return kind == kPlacement ? database->placementAnimations[static_cast<size_t>(track)].GetLoopCount(position)
                              : database->sceneAnimations[static_cast<size_t>(track)].GetLoopCount(position);
}

void Tav3dInstanceAnimationController::PlacementMatrix(const Tav3dPlacementKey& key, TavMatrix& out)
{
    // An angle of exactly 0 needs no trigonometry.
    const double c = key.rotation == 0.0f ? 1.0 : std::cos(static_cast<double>(key.rotation));
    const double s = key.rotation == 0.0f ? 0.0 : std::sin(static_cast<double>(key.rotation));
    Affine rotation;
    rotation.m[0][0] = c;
    rotation.m[0][1] = s;
    rotation.m[1][0] = -s;
    rotation.m[1][1] = c;
    Affine scale;
    scale.m[0][0] = key.scaleU;
    scale.m[1][1] = key.scaleV;
    Affine m = Multiply(Translation(-0.5, -0.5), rotation);
    m = Multiply(m, Translation(0.5, 0.5));
    m = Multiply(m, scale);
    m = Multiply(m, Translation(-key.offsetU, -key.offsetV));
    out = TavMatrix();
    out.rows[0][0] = static_cast<float>(m.m[0][0]);
    out.rows[0][1] = static_cast<float>(m.m[0][1]);
    out.rows[1][0] = static_cast<float>(m.m[1][0]);
    out.rows[1][1] = static_cast<float>(m.m[1][1]);
    out.rows[2][0] = static_cast<float>(m.m[2][0]);
    out.rows[2][1] = static_cast<float>(m.m[2][1]);
}

void Tav3dInstanceAnimationController::Write(int32_t kind, int32_t index, int32_t track, uint8_t loopFlag, double at)
{
    Tav3dDatabase* database = owner->scene->database;
    const Tav3dPlayPosition position{loopFlag, at};
    if (kind == kPlacement) {
        const Tav3dPlacementKey& key =
            database->placementAnimations[static_cast<size_t>(track)].SampleAtPosition(position);
        PlacementMatrix(key, owner->uvPlacementMatrices[static_cast<size_t>(index)]);
        return;
    }
    const Tav3dTransformKey& key = database->sceneAnimations[static_cast<size_t>(track)].SampleAtPosition(position);
    if (kind == kNode) {
        Tav3dSubInstance& sub = owner->allSubInstances[static_cast<size_t>(index)];
        for (int i = 0; i < 4; ++i) {
            sub.translation[i] = key.translation[i];
            sub.scale[i] = key.scale[i];
            sub.rotation[i] = key.rotation[i];
        }
        sub.visible = key.visibility > 0 ? 1 : 0;
        return;
    }
    Tav3dJointInstance& joint = owner->skeletonInstance->joints[static_cast<size_t>(index)];
    for (int i = 0; i < 4; ++i) {
        joint.translation[i] = key.translation[i];
        joint.rotation[i] = key.rotation[i];
        joint.scale[i] = key.scale[i];
    }
    // The local transform changed.
    joint.flags |= 2;
}

void Tav3dInstanceAnimationController::Update()
{
    std::vector<Channel>* kinds[3] = {&nodeChannels, &jointChannels, &placementChannels};
    if (state == kTransition) {
        bool notReady = false;
        for (int32_t kind = 0; kind < 3; ++kind) {
            std::vector<Channel>& channels = *kinds[kind];
            for (size_t i = 0; i < channels.size(); ++i) {
                Channel& c = channels[i];
                if (c.switched)
                    continue;
                const int32_t track = FindTrack(kind, static_cast<int32_t>(i), current);
                if (track < 0) {
                    c.switched = 1;
                    c.hold = mode == 1 ? 0 : 1;
                    continue;
                }
                if (KeyCount(kind, track) > 1 && LoopCount(kind, track, loop, time + c.offset) ==
                                                     LoopCount(kind, track, savedLoop, savedTime + c.offset)) {
                    notReady = true;
                    continue;
                }
                c.switched = 1;
                if (mode == 1) {
                    c.offset = -time; // the next track starts at 0 now
                    c.hold = 0;
                } else {
                    c.hold = 1;
                }
            }
        }
        if (!notReady) {
            state = kTransitionDone;
            for (std::vector<Channel>* channels : kinds)
                for (Channel& c : *channels) {
                    c.switched = 0;
                    c.hold = 0;
                    if (mode == 2)
                        c.offset = 0.0;
                }
            if (mode == 2)
                time = 0.0;
            loop = nextLoop;
            current = next;
            next = -1;
            mode = 0;
        }
    }
    for (int32_t kind = 0; kind < 3; ++kind) {
        std::vector<Channel>& channels = *kinds[kind];
        for (size_t i = 0; i < channels.size(); ++i) {
            const Channel& c = channels[i];
            const int32_t index = static_cast<int32_t>(i);
            const double at = time + c.offset;
            if (c.hold) {
                const int32_t track = FindTrack(kind, index, current);
                if (track >= 0)
                    Write(kind, index, track, 0, at);
            } else if (c.switched) {
                const int32_t track = FindTrack(kind, index, next);
                if (track >= 0)
                    Write(kind, index, track, nextLoop, at);
            } else {
                const int32_t track = FindTrack(kind, index, current);
                if (track >= 0)
                    Write(kind, index, track, loop, at);
            }
        }
    }
}
