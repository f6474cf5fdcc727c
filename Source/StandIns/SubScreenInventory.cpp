/*
 * Records most inventory calls and answers as an inventory that shows nothing and has no unlocks.
 * GetCategory is the exception: it reads the shop categories from the shared answers.
 * GetShownItems and GetCategory leave no log entry. Item names are formatted without a null check,
 * so callers must pass real text.
 */
#include "SubScreenInventory.h"

#include "StandInRecord.h"

void SubScreenInventory::ClearModeFlag()
{
    standins::Record("SubScreenInventory::ClearModeFlag");
}

void SubScreenInventory::UpdateItemForTimer([[maybe_unused]] int32_t timerId)
{
    standins::RecordF("SubScreenInventory::UpdateItemForTimer", "%d", timerId);
}

int32_t SubScreenInventory::GetShownItems(const ShownItem** outItems)
{
    // The list pointer is optional. When given, it is set to null to match the count of 0, so a
    // caller never sees a stale list.
    if (outItems)
        *outItems = nullptr;
    return 0;
}

void SubScreenInventory::UpdateSingleItem([[maybe_unused]] int32_t row, [[maybe_unused]] int32_t column,
                                          [[maybe_unused]] bool timerOnly)
{
    // Row 2, column 3 with timerOnly set logs "(2,3,1)".
    standins::RecordF("SubScreenInventory::UpdateSingleItem", "%d,%d,%d", row, column, timerOnly ? 1 : 0);
}

void SubScreenInventory::EndInteractiveMode()
{
    standins::Record("SubScreenInventory::EndInteractiveMode");
}

int32_t SubScreenInventory::CountUnlocksForItem([[maybe_unused]] const char* item, [[maybe_unused]] int32_t all)
{
    standins::RecordF("SubScreenInventory::CountUnlocksForItem", "%s,%d", item, all);
    // The answer is 0 for any item; only the log shows which item was asked about.
    return 0;
}

int32_t SubScreenInventory::GetUnlockProgress([[maybe_unused]] const char* item, [[maybe_unused]] int32_t count)
{
    standins::RecordF("SubScreenInventory::GetUnlockProgress", "%s,%d", item, count);
    return 0;
}

void SubScreenInventory::ShowRepairNotification(const char* item)
{
    standins::RecordF("SubScreenInventory::ShowRepairNotification", "%s", item);
}

void SubScreenInventory::RefreshCurrentCategory()
{
    standins::Record("SubScreenInventory::RefreshCurrentCategory");
}

void SubScreenInventory::CloseLargePopup(const char* item)
{
    standins::RecordF("SubScreenInventory::CloseLargePopup", "%s", item);
}

void SubScreenInventory::Highlight()
{
    standins::Record("SubScreenInventory::Highlight");
}

void SubScreenInventory::UpdatePurchaseData(int64_t secondsLeft)
{
    // The cast matches %lld, since int64_t is not long long on every platform.
    standins::RecordF("SubScreenInventory::UpdatePurchaseData", "%lld", static_cast<long long>(secondsLeft));
}

const char* SubScreenInventory::GetCategory(int32_t index)
{
    const auto& categories = standins::GetAnswers().shopCategories;
    // The negative test must come before the cast, which would turn -1 into a huge index. With 2
    // categories, 0 and 1 give names while -1 and 2 give null. The text belongs to the answers and
    // goes away when they are reset.
    return index >= 0 && static_cast<size_t>(index) < categories.size()
               ? categories[static_cast<size_t>(index)].name.c_str()
               : nullptr;
}

void SubScreenInventory::HideMe()
{
    standins::Record("SubScreenInventory::HideMe");
}

void SubScreenInventory::ShowMe()
{
    standins::Record("SubScreenInventory::ShowMe");
}

void SubScreenInventory::ShowItemPanel(const char* shopItemId)
{
    standins::RecordF("SubScreenInventory::ShowItemPanel", "%s", shopItemId);
}

void SubScreenInventory::PlacementAction()
{
    standins::Record("SubScreenInventory::PlacementAction");
}
