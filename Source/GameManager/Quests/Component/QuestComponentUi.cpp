/*
 * Turns game events into flags and checks them against the requirements read from the quest
 * record. The constructor fills the requirements once, OnGameEvent sets the flag belonging to an
 * event, and the completion test asks only for the flags that are required. The photo differs from
 * the rest: it is judged while its event is handled, by projecting each wanted subject through the
 * photo camera, so its flag can drop back to false.
 */
#include "Quests/Component/QuestComponentUi.h"

#include "Camera/Camera.h"
#include "Camera/CameraMath.h"

#include "AnimalManager.h"
#include "ShoppingInventory.h"
#include "PlayerSource.h"

#include "TavDictionary.h"
#include "TavDictionaryUtils.h"

namespace {

// In front of the main camera and inside its picture on both axes.
bool InPicture(const float point[3])
{
    // Written as !(size > 0) so that a NaN size is refused along with zero and negative ones.
    const Camera* camera = QuestComponent::Game().GetPhotoCamera();
    if (!camera || !(camera->viewportWidth > 0.0f) || !(camera->viewportHeight > 0.0f))
        return false;
    Vector4 pixels;
    if (!CameraMath::ProjectToPixels(camera->viewProjection, Vector4(point[0], point[1], point[2], 1.0f),
                                     camera->viewportWidth, camera->viewportHeight, &pixels))
        return false;
    // The borders count as inside: at 1280 x 720 a point at x = 1280 passes and one at 1280.5 does
    // not. Only this single point is tested, not the subject's extent or what stands in front of
    // it.
    return pixels.x >= 0.0f && pixels.x <= camera->viewportWidth && pixels.y >= 0.0f &&
           pixels.y <= camera->viewportHeight;
}

bool AnimalInPicture(const char* kind)
{
    float position[3];
    // The order matters: position holds nothing until the lookup succeeds, and && keeps InPicture
    // from reading it before that.
    return AnimalManager::GetAnimalPosition(kind, position) && InPicture(position);
}

} // namespace

QuestComponentUi::QuestComponentUi(const TavDictionaryEntry* json)
{
    ReadCommonData(m_data, json);
    // Without a "parameters" object the defaults stay: nothing is required, so the component is
    // complete from the start.
    if (const TavDictionaryEntry* p = TavDictionaryUtils::GetObject(json, "parameters")) {
        TavDictionaryUtils::GetBool(p, "require_access_map", &m_data.requireMap);
        TavDictionaryUtils::GetBool(p, "require_access_workshop", &m_data.requireWorkshop);
        TavDictionaryUtils::GetBool(p, "require_access_belts", &m_data.requireBelts);
        TavDictionaryUtils::GetBool(p, "require_take_photo", &m_data.requirePhoto);
        TavDictionaryUtils::GetBool(p, "require_tumbo_in_photo", &m_data.requireTumboInPhoto);
        TavDictionaryUtils::GetBool(p, "require_chicken_in_photo", &m_data.requireChickenInPhoto);
        TavDictionaryUtils::GetBool(p, "require_squirrel_in_photo", &m_data.requireSquirrelInPhoto);
        TavDictionaryUtils::GetString(p, "required_itemID_in_photo", &m_data.requiredItemInPhoto);
        // Any result other than 1 leaves hasDestination false, and the destination is then never
        // tested.
        m_data.hasDestination = TavDictionaryEntry::GetVector4(
                                    TavDictionaryEntry::GetEntry(p, "require_destination_in_photo", 1),
                                    m_data.destination) == 1;
        TavDictionaryUtils::GetBool(p, "require_tap_belt_poster", &m_data.requireTapPoster);
        TavDictionaryUtils::GetBool(p, "require_tap_polaroid", &m_data.requireTapPolaroid);
    }
    ResetTree(false);
}

// All wanted subjects must be in the same photo: with chicken and squirrel both asked for, a
// picture of the chicken alone fails. With none asked for, any photo passes.
bool QuestComponentUi::PhotoShowsSubjects() const
{
    if (m_data.hasDestination && !InPicture(m_data.destination))
        return false;
    float tumbo[3];
    if (m_data.requireTumboInPhoto && !(GetPlayerSource().GetPosition(tumbo) && InPicture(tumbo)))
        return false;
    if (m_data.requireChickenInPhoto && !AnimalInPicture("Chicken"))
        return false;
    if (m_data.requireSquirrelInPhoto && !AnimalInPicture("Squirrel"))
        return false;
    // A placed, ready item counts wherever it stands.
    return m_data.requiredItemInPhoto.IsEmpty() ||
           ShoppingInventory::HasWorldInstanceOnScreen(m_data.requiredItemInPhoto.CStr());
}

void QuestComponentUi::OnGameEvent(int32_t id, GameEventValue* const*, int32_t)
{
    switch (id) {
    case kEventMapOpened:
        m_mapOpened = true;
        break;
    case kEventWorkshopOpened:
        m_workshopOpened = true;
        break;
    case kEventBeltsOpened:
        m_beltsOpened = true;
        break;
    case kEventPosterTapped:
        m_posterTapped = true;
        break;
    case kEventPolaroidTapped:
        m_polaroidTapped = true;
        break;
    // Subjects are looked up now, at their current positions, so the event has to arrive while the
    // photo camera still frames the shot.
    case kEventPhotoTaken:
        // A later photo that misses a subject undoes an earlier one.
        m_photoTaken = PhotoShowsSubjects();
        break;
    default:
        break;
    }
}

// Each pair reads "not required, or done". The photo subjects have no clause of their own; they
// count only through m_photoTaken, and so only when requirePhoto is set.
bool QuestComponentUi::IsComplete() const
{
    return (!m_data.requireMap || m_mapOpened) && (!m_data.requireWorkshop || m_workshopOpened) &&
           (!m_data.requireBelts || m_beltsOpened) && (!m_data.requirePhoto || m_photoTaken) &&
           (!m_data.requireTapPoster || m_posterTapped) && (!m_data.requireTapPolaroid || m_polaroidTapped);
}

// The argument is ignored: switching the component off clears the progress just as switching it on
// does.
void QuestComponentUi::Activate(bool)
{
    m_mapOpened = m_workshopOpened = m_beltsOpened = m_photoTaken = m_posterTapped = m_polaroidTapped = false;
}

TavStringT QuestComponentUi::GetRequiredItemId() const
{
    return TavStringT(m_data.requirePhoto && !m_photoTaken ? "camera" : "");
}

// The poster wins when both taps are required. outName is left untouched when the result is false.
bool QuestComponentUi::GetFocusObjectName(TavStringT& outName) const
{
    if (m_data.requireTapPoster)
        outName = TavStringT("ST_MentorPoster");
    else if (m_data.requireTapPolaroid)
        outName = TavStringT("ST_Polaroid");
    else
        return false;
    return true;
}
