#pragma once

// The object effects that write material parameters: a flickering
// illumination with a glow ("FLICKER"), three colour pulses ("HIGHLIGHT": a
// plain pulse, one that signals wear, one with sparkles), per-object blend
// colours kept across saves ("DIFFUSE_BLEND_COLOUR", "SPECULAR_BLEND_COLOUR")
// and scrolling texture coordinates ("UV_OFFSET").

#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

class ObjectUsage;
class Render2DEffect;

class IlluminationEffect final : public DiffuseEffect {
public:
    explicit IlluminationEffect(const char* name) : DiffuseEffect(name) {}
    ~IlluminationEffect() override;

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "Illumination"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    float baseBrightness = 0.75f;
    float minBrightnessSpeed = 0.1f;
    float maxBrightnessSpeed = 1.5f;
    float brightenSpeed = 0.3f;
    std::string glowShape;
    float glowRadius = 1.0f;
    float glowOffset[3] = {0.0f, 0.0f, 0.0f};
    float glowFacingOffset = 0.0f;

    // Run-time: the largest float marks that no target was drawn yet.
    float targetBrightness = 3.4028235e38f;
    float currentBrightness = 0.75f;
    float currentSpeed = 0.3f;
    Render2DEffect* GetGlow() const { return m_glow; }
    // The glow's colour value for a brightness (-1 below 0, 1 above 1).
    static float GlowValue(float brightness);

private:
    void CopyIllumination(const IlluminationEffect& other);
    Render2DEffect* m_glow = nullptr;
    RenderObjectMaterialSlots m_flickerSlots;
    bool m_lookedUp = false;
};

class PulseEffect : public DiffuseEffect {
public:
    explicit PulseEffect(const char* name);

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "Pulse"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    // One step of the pulse: phase += Speed, "HIGHLIGHT" written; true when
    // the pulse ended (phase back to 0, colour 1, 1, 1, 1).
    bool Step(RenderObjectEffectOwner& owner);

    float rate = 0.1f;
    float speed = 0.01f;
    float colour[4] = {2.0f, 2.0f, 2.0f, 1.0f};
    float phase = 0.0f;
    float repeatTimer = 0.1f;

protected:
    void CopyPulse(const PulseEffect& other);
    RenderObjectMaterialSlots m_highlightSlots;
};

class PulseUnhealthyEffect final : public PulseEffect {
public:
    explicit PulseUnhealthyEffect(const char* name);

    void Update(float dt, RenderObjectEffectSet& set) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "PulseUnhealthy"; }

    float previousDamage = -1.0f;

};

class PulseSparkleShineEffect final : public PulseEffect {
public:
    explicit PulseSparkleShineEffect(const char* name);

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "PulseSparkleShine"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    float sparkleDormantTime = 1.15f;
    float sparkleRate = 0.15f;
    float sparkleTimer = 1.15f;
};

// The template of per-object blend colours: its clone is an instance with
// one colour of each list drawn at random.
class BlendTextureEffect final : public DiffuseEffect {
public:
    explicit BlendTextureEffect(const char* name) : DiffuseEffect(name) {}

    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "BlendTextureEffect"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    struct Colour {
        float rgba[4];
    };
    std::vector<Colour> diffuseColours;
    std::vector<Colour> specularColours;
};

class BlendTextureEffectInstance final : public DiffuseEffect {
public:
    explicit BlendTextureEffectInstance(const char* name) : DiffuseEffect(name) {}

    void Update(float dt, RenderObjectEffectSet& set) override;
    bool HasSavedState() const override { return true; }
    // "Name", "Diffuse", "Specular".
    void SaveState(TavDictionaryEntry* entry) const override;
    // "Diffuse" and "Specular" of exactly four numbers; others keep the
    // colours drawn at creation.
    void LoadState(const TavJSONValue* state) override;
    // Instances are not templates: none.
    std::unique_ptr<RenderObjectEffect> Clone() const override { return nullptr; }
    const char* GetTypeKey() const override { return "BlendTextureEffect"; }

    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const BlendTextureEffect* source = nullptr;

private:
    RenderObjectMaterialSlots m_diffuseSlots;
    RenderObjectMaterialSlots m_specularSlots;
};

class UVScrollingEffect final : public DiffuseEffect {
public:
    explicit UVScrollingEffect(const char* name) : DiffuseEffect(name) {}

    void Update(float dt, RenderObjectEffectSet& set) override;
    // "UVScrollSpeed": exactly two numbers; anything else keeps (0, 0).
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "UVScrolling"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    float scrollPeriod[2] = {0.0f, 0.0f};
    float offset[2] = {0.0f, 0.0f};

private:
    RenderObjectMaterialSlots m_offsetSlots;
};
