#pragma once

// Stand-in for the cut-scene characters (NISCharacter, NISTumbo) until they
// are built: each call records itself (StandInRecord.h). The fake's animation
// runs on the time its updates add: its end switch ("EndTree|EndSwitch")
// turns active after 2 s, and it fires the markup events 101 to 108 it was
// given a callback for after 1 s and event 100 after 3 s, each once. The
// change that builds the system deletes this file.

#include <cstdint>
#include <string>
#include <vector>

class NISCharacter {
public:
    using MarkupCallback = void (*)(int32_t event, void* user);

    // network: the cut-scene network; model: the character's model (for the
    // Tumbo, its cut-scene asset). Destroy with Destroy.
    static NISCharacter* Create(const char* network, const char* model);
    static void Destroy(NISCharacter* character);
    // Releases what the cut-scene characters share.
    static void Shutdown();

    virtual ~NISCharacter() = default;
    void Update(float dt);
    void Render();
    void SetControlParameter(const char* name, float value);
    void RegisterMarkupCallback(int32_t event, MarkupCallback callback, void* user);
    bool IsNodeActive(const char* node) const;
    // The hip bone in the character's own space, w = 1.
    void GetHipPosition(float out[4]) const;
    // Rows: x, y, z axes, then the position.
    void SetTransform(const float matrix[16]);
    const float* GetTransform() const { return m_transform; }
    // A material parameter of the instance (four floats).
    void SetMaterialParameter(const char* material, const char* parameter, const float value[4]);

protected:
    explicit NISCharacter(const char* name);

private:
    struct Markup {
        int32_t event;
        MarkupCallback callback;
        void* user;
        bool fired;
    };
    std::string m_name;
    float m_time = 0.0f;
    std::vector<Markup> m_markups;
    float m_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The Tumbo's cut-scene copy, dressed in the player's uniform.
class NISTumbo : public NISCharacter {
public:
    static NISTumbo* Create();

private:
    NISTumbo();
};
