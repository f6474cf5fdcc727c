// Hostile object-effect data: the bytes as a spec's "Effects" array read
// into templates (the defaults built first), a set made from them, updated
// and switched by name on a still owner, and the bytes as an object's saved
// data loaded into it ("RenderEffects").

#include "Renderable/GameRenderable.h"
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

#include "TavFile.h"
#include "TavJSON.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// An owner that never moves or changes: the setters do nothing, and only the entity's bounds and
// position are answered with true. Shapes, actors, the viewer and the grab point are refused, so
// effects that ask for them get the failing answer.
class StillOwner : public RenderObjectEffectOwner {
public:
    void SetMaterialVector(const char*, const char*, const float[4]) override {}
    void SetMaterialFloat(const char*, const char*, float) override {}
    void GetWorldCentre(GameRenderBounds& out) const override { out = GameRenderBounds{}; }
    int32_t SetObjectAnimation(GameRenderObjectAnimation*, int32_t) override { return 2; }
    const ObjectUsage* GetUsage() const override { return nullptr; }
    bool HasWorldObject() const override { return false; }
    bool GetShapeWorldPosition(const char*, float[3]) const override { return false; }
    bool GetViewerPosition(float[3]) const override { return false; }
    bool GetEntityBounds(float centre[3], float size[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            centre[i] = size[i] = 1.0f;
        return true;
    }
    bool GetActorWorldMatrix(const char*, float[16]) const override { return false; }
    bool GetGrabPoint(float[3], float[3]) const override { return false; }
    bool GetEntityPosition(float out[3]) const override
    {
        out[0] = out[1] = out[2] = 0.0f;
        return true;
    }
    GameRenderable* GetOwnerRenderable() override { return nullptr; }
    Tav3dDatabase* GetOwnerAsset() const override { return nullptr; }
};

void StartOnce()
{
    // The initialiser of a function's static runs once, so the folder, the file system and the
    // default effects are set up for the first input and kept for the rest.
    static const bool started = [] {
        // A writable array, because mkdtemp puts the folder's real name over the X's.
        char pattern[] = "/tmp/fuzz_object_effects_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            std::abort();
        // Static so that the exit handler can still read it after this lambda has returned; rmdir
        // removes the folder only if it is empty.
        static std::string root = made;
        std::atexit([] { rmdir(root.c_str()); });
        TavFile::SetResourceDirectory(root.c_str());
        TavFile::SetDocumentsDirectory(root.c_str());
        TavFile::SetCacheDirectory(root.c_str());
        TavFile::InitialiseFileSystem();
        RenderObjectEffect::InitialiseDefaultEffects();
        return true;
    }();
    (void)started;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data), size))
        return 0;
    RenderObjectEffectsRecord record;
    record.Load(document.GetRoot());
    // The set is given the addresses of the owner and the record, so both are declared before it
    // and destroyed after it.
    StillOwner owner;
    RenderObjectEffectSet set(&owner, &record);
    // Goes by name, so a name that occurs twice is switched on twice.
    for (const auto& effect : record.templates)
        set.SetEffectActive(effect->GetName().c_str(), 1);
    for (int frame = 0; frame < 4; ++frame)
        set.Update(1.0f / 30.0f);
    // The same document serves as the effect array above and as saved data here; an input shaped
    // for one use is the wrong shape for the other, and both have to cope.
    set.Load(document.GetRoot());
    // The answer is dropped; the call is made only to run the query over the loaded state.
    set.AreAllFinished();
    return 0;
}
