/*
 * Keeps one record per finger in a list searched by touch id and drives it from raw engine events
 * and a per-frame update. HandleTouchEvent creates records, adds up their movement and marks them
 * ended, but does not delete them. Update then ages them, turns still fingers into holds and
 * deletes the ended ones. An interaction can stand in the list in place of the plain record with
 * its id, so later events for that finger reach the interaction.
 */
#include "TouchManager.h"

#include "Interactions/Interaction.h"
#include "Interactions/InteractionList.h"

#include "TavDevice.h"
#include "TavMemory.h"
#include "TavTouch.h"

namespace {

// Turns screen fractions into pixels: x 0.5 on a screen 1080 wide gives 540.
Vector4 PixelsOf(float x, float y)
{
    return Vector4(x * static_cast<float>(TavDevice::GetScreenWidth()),
                   y * static_cast<float>(TavDevice::GetScreenHeight()), 0.0f, 0.0f);
}

} // namespace

TouchManager& TouchManager::GetInstance()
{
    static TouchManager instance;
    return instance;
}

TavMemoryId* TouchManager::GetMemoryId()
{
    static TavMemoryId* id = new TavMemoryId("TouchManager");
    return id;
}

void TouchManager::Initialise()
{
    TouchManager& self = GetInstance();
    self.inputDisabled = false;
    // A repeated call does not register the handler twice, which would deliver each event to it
    // twice.
    if (!self.registration)
        self.registration = TavTouch::AddTouchNotifyFunction(HandleTouchEvent, 0, 0, nullptr);
}

void TouchManager::Deinitialise()
{
    // Interactions are shut down first, while the finger records still exist.
    InteractionList::Shutdown();
    Clear();
    TouchManager& self = GetInstance();
    if (self.registration) {
        TavTouch::RemoveTouchNotifyFunction(self.registration);
        self.registration = nullptr;
    }
}

ExtendedTouchEvent* TouchManager::GetFirst()
{
    auto* head = GetInstance().touches.GetHead();
    return head ? head->item : nullptr;
}

ExtendedTouchEvent* TouchManager::Find(uintptr_t touchId)
{
    for (auto* node = GetInstance().touches.GetHead(); node; node = node->next)
        if (node->item->touchId == touchId)
            return node->item;
    return nullptr;
}

int32_t TouchManager::HandleTouchEvent(TavTouchRecord* touch, void*)
{
    if (!touch)
        return 1;
    TouchManager& self = GetInstance();
    const uintptr_t id = reinterpret_cast<uintptr_t>(touch->identity);
    const int32_t kind = touch->phase;
    const float x = touch->x, y = touch->y;
    if (ExtendedTouchEvent* record = Find(id)) {
        if (kind == kTavTouchEnded || kind == kTavTouchCancelled) {
            // Only marked here; the record stays in the list until Update removes it, so code
            // running in between can still see the ended phase.
            if (record->phase != ExtendedTouchEvent::kPhaseEnded)
                record->SetPhase(ExtendedTouchEvent::kPhaseEnded);
        } else if (kind == kTavTouchMoved && record->phase != ExtendedTouchEvent::kPhaseEnded &&
                   (x != record->currentPosition.x || y != record->currentPosition.y)) {
            const Vector4 delta(x - record->currentPosition.x, y - record->currentPosition.y,
                                0.0f - record->currentPosition.z, 0.0f - record->currentPosition.w);
            const float distance2 = delta.x * delta.x + delta.y * delta.y +
                                    record->currentPosition.z * record->currentPosition.z +
                                    record->currentPosition.w * record->currentPosition.w;
            // In the first 0.05 seconds a shift of (0.015, 0.01) gives 0.000325 and is ignored.
            // The stored position then stays put, so slow drift adds up against it until it passes
            // the limit.
            if (record->holdTime > kMoveStartTime || distance2 > kMoveDistance) {
                record->SetPhase(ExtendedTouchEvent::kPhaseMoved);
                // The first move since the last Update replaces the old movement and later ones
                // add to it: 0.01 and then 0.02 give 0.03.
                if (record->frameMoveCount != 0.0f) {
                    record->frameMovement.x += delta.x;
                    record->frameMovement.y += delta.y;
                    record->frameMovement.z += delta.z;
                    record->frameMovement.w += delta.w;
                } else {
                    record->frameMovement = delta;
                }
                record->frameMoveCount += 1.0f;
                record->currentPosition = Vector4(x, y, 0.0f, 0.0f);
                record->currentPixelPosition = PixelsOf(x, y);
            }
        }
        record->OnTouchUpdated();
        return 1;
    }
    // Moves and ends of a finger without a record also stop here, so a finger ignored when it came
    // down stays ignored.
    if (kind != kTavTouchBegan || self.inputDisabled)
        return 1;
    auto* record = TAV_NEW(GetMemoryId()) ExtendedTouchEvent();
    record->touchId = id;
    record->startPixelPosition = record->currentPixelPosition = PixelsOf(x, y);
    record->startPosition = record->currentPosition = Vector4(x, y, 0.0f, 0.0f);
    self.touches.Append(&record->touchLink);
    TavTouch::SetTouchNotifyFunction(touch->identity, HandleTouchEvent);
    return 1;
}

void TouchManager::DeleteRecord(ExtendedTouchEvent* record, bool notify)
{
    // Unlinked before OnTouchEnded, so a lookup by touch id from inside that call no longer finds
    // this record.
    if (record->touchLink.list)
        record->touchLink.list->Remove(&record->touchLink);
    if (notify)
        record->OnTouchEnded();
    delete record;
}

void TouchManager::Update(float dt)
{
    TouchManager& self = GetInstance();
    for (auto* node = self.touches.GetHead(); node; node = node->next) {
        ExtendedTouchEvent* record = node->item;
        // No move event arrived since the last update, so the old movement is dropped.
        if (record->frameMoveCount == 0.0f) {
            record->frameMovement.x = 0.0f;
            record->frameMovement.y = 0.0f;
        }
        record->frameMoveCount = 0.0f;
        record->holdTime += dt;
        // A finger in the moved phase does not become a hold here, however long it stays down.
        if (record->phase == ExtendedTouchEvent::kPhaseTouching && record->holdTime > kHoldTime) {
            record->gestureState = ExtendedTouchEvent::kGestureHold;
            record->OnTouchUpdated();
        }
    }
    bool removed = true;
    // Starts again from the head after each deletion, because the node belongs to the deleted
    // record and OnTouchEnded may have changed the list.
    while (removed) {
        removed = false;
        for (auto* node = self.touches.GetHead(); node; node = node->next) {
            if (node->item->phase == ExtendedTouchEvent::kPhaseEnded) {
                DeleteRecord(node->item, true);
                removed = true;
                break;
            }
        }
    }
}

uint32_t TouchManager::AddExtendedTouchEvent(ExtendedTouchEvent* record)
{
    TouchManager& self = GetInstance();
    if (!record)
        return self.touches.GetCount();
    // Adding a record that is already listed neither deletes it nor links it twice. A replacement
    // goes to the tail, not to the old record's place.
    if (ExtendedTouchEvent* previous = Find(record->touchId); previous && previous != record)
        DeleteRecord(previous, true);
    if (!record->touchLink.list)
        self.touches.Append(&record->touchLink);
    return self.touches.GetCount();
}

void TouchManager::RemoveExtendedTouchEvent(Interaction* interaction)
{
    if (!interaction)
        return;
    // Copies only the touch part. Adding the copy ends and deletes the listed record with that id,
    // normally the interaction itself, so callers must not use it afterwards.
    auto* copy = TAV_NEW(GetMemoryId()) ExtendedTouchEvent(*static_cast<ExtendedTouchEvent*>(interaction));
    AddExtendedTouchEvent(copy);
}

void TouchManager::Clear()
{
    TouchManager& self = GetInstance();
    while (auto* node = self.touches.GetHead())
        DeleteRecord(node->item, false);
}
