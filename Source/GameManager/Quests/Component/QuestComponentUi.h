#pragma once

// "ui": open the map, the workshop or the belts screen, tap the belt poster
// or the polaroid in the courtyard, or take a photo, optionally with the
// Tumbo, the chicken, the squirrel, a world point or a placed item in it. A
// subject counts only when it exists and shows inside the picture. Complete
// as a whole; saves nothing.

#include "Quests/Component/QuestComponent.h"

class Camera;

struct QuestComponentUiData : QuestComponentData {
    bool requireMap = false;
    bool requireWorkshop = false;
    bool requireBelts = false;
    bool requirePhoto = false;
    bool requireTumboInPhoto = false;
    bool requireChickenInPhoto = false;
    bool requireSquirrelInPhoto = false;
    TavStringT requiredItemInPhoto{""};
    bool hasDestination = false;
    float destination[4] = {};
    bool requireTapPoster = false;
    bool requireTapPolaroid = false;
};

class QuestComponentUi : public QuestComponent {
public:
    static constexpr int32_t kEventMapOpened = 70;
    static constexpr int32_t kEventWorkshopOpened = 71;
    static constexpr int32_t kEventBeltsOpened = 72;
    static constexpr int32_t kEventPosterTapped = 73;
    static constexpr int32_t kEventPolaroidTapped = 74;
    static constexpr int32_t kEventPhotoTaken = 121;


    explicit QuestComponentUi(const TavDictionaryEntry* json);

    const QuestComponentData* GetData() const override { return &m_data; }
    bool LoadState(const TavDictionaryEntry*) override { return true; }
    bool SaveState(TavDictionaryEntry*) override { return true; }
    const char* GetRequirementType() const override { return "ui"; }
    bool HasProgressDisplay() const override { return false; }
    TavStringT GetRequiredItemId() const override;
    bool GetFocusObjectName(TavStringT& outName) const override;
    void OnGameEvent(int32_t id, GameEventValue* const* args, int32_t count) override;
    bool IsComplete() const override;
    void Activate(bool active) override;
    float GetTargetValue() const override { return 1.0f; }
    float GetCurrentValue() const override { return IsComplete() ? 1.0f : 0.0f; }

private:
    // Whether every subject the photo asks for is in it.
    bool PhotoShowsSubjects() const;

    QuestComponentUiData m_data;
    bool m_mapOpened = false;
    bool m_workshopOpened = false;
    bool m_beltsOpened = false;
    bool m_photoTaken = false;
    bool m_posterTapped = false;
    bool m_polaroidTapped = false;
};
