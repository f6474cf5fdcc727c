// Hostile JSON as the feats file and as the poses file: every feat that
// loads holds one to six requirements, each listed by the tracker of its
// kind; a frame and a few events run over whatever loaded; the pose table
// never leaves its seven slots.

#include "Kumbara/KumbaraFeat.h"
#include "Kumbara/KumbaraManager.h"
#include "Kumbara/KumbaraRequirement.h"
#include "Kumbara/KumbaraTracker.h"
#include "Kumbara/KumbaraTrackerPose.h"

#include "GameEvents.h"
#include "TavDictionary.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TavDictionary file;
    if (file.LoadFromString(reinterpret_cast<const char*>(data), size, nullptr)) {
        KumbaraManager::InitialiseWithFeats(file.GetRoot());
        // No bundle here: the pose table stays at its defaults.
        static_cast<KumbaraTrackerPose*>(KumbaraManager::GetTracker(kKumbaraPose))->SetPosesLoaded();
        Check(std::isfinite(KumbaraManager::GetLevelSkewMultiplier()));
        for (int32_t f = 0; f < KumbaraManager::GetFeatCount(); ++f) {
            const KumbaraFeat& feat = *KumbaraManager::GetFeat(f);
            Check(feat.GetRequirementCount() >= 1 && feat.GetRequirementCount() <= KumbaraFeat::kMaxRequirements);
            for (int32_t r = 0; r < feat.GetRequirementCount(); ++r) {
                KumbaraRequirement* req = feat.GetRequirement(r);
                const auto& listed = KumbaraManager::GetTracker(req->GetTracker())->GetRequirements();
                Check(std::find(listed.begin(), listed.end(), req) != listed.end());
            }
        }
        GameEventString tumbo("Tumbo");
        GameEventString name(KumbaraManager::GetFeatCount() ? KumbaraManager::GetFeat(0)->GetName().CStr() : "");
        for (int32_t id : {50, 54, 55, 84, 85, 96}) {
            GameEventValue* values[] = {&tumbo, &name};
            KumbaraManager::OnGameEvent(id, values, 2);
        }
        KumbaraManager::Update(0.1f);
        KumbaraManager::Update(10.0f);
        KumbaraManager::Deinitialise();
    }
    TavJSON poses;
    if (poses.Parse(reinterpret_cast<const char*>(data), size)) {
        KumbaraTrackerPose tracker;
        Check(tracker.LoadPoses(poses.GetRoot()) <= KumbaraTrackerPose::kPoseCount);
    }
    return 0;
}
