/*
 * Records quest notifications, posts and intro panels without showing them. Flags are logged as 1
 * or 0, and null texts as empty text, so entries keep the same number of fields.
 * UpdateNotifications is the one call that leaves no entry.
 */
#include "SubScreenQuests.h"

#include "StandInRecord.h"

void SubScreenQuests::ShowNotification()
{
    standins::Record("SubScreenQuests::ShowNotification");
}

void SubScreenQuests::UpdateTasks(bool forced)
{
    standins::RecordF("SubScreenQuests::UpdateTasks", "%d", forced ? 1 : 0);
}

void SubScreenQuests::ShowPauseNotification(bool show)
{
    standins::RecordF("SubScreenQuests::ShowPauseNotification", "%d", show ? 1 : 0);
}

void SubScreenQuests::ShowTaskNotification(const char* questId, bool reminder, bool fromTerm)
{
    // A null quest with reminder set logs "(,1,0)".
    standins::RecordF("SubScreenQuests::ShowTaskNotification", "%s,%d,%d", questId ? questId : "",
                      reminder ? 1 : 0, fromTerm ? 1 : 0);
}

void SubScreenQuests::UpdateNotifications([[maybe_unused]] float dt, [[maybe_unused]] const char* firstActiveQuest,
                                          [[maybe_unused]] bool changed, [[maybe_unused]] bool completionChanged)
{
    // Called every frame: not recorded.
}

void SubScreenQuests::ShowQuests()
{
    standins::Record("SubScreenQuests::ShowQuests");
}

void SubScreenQuests::OfferSocialPost(const char* postTypeId, const char* termTitle)
{
    standins::RecordF("SubScreenQuests::OfferSocialPost", "%s,%s", postTypeId ? postTypeId : "",
                      termTitle ? termTitle : "");
}

// onClosed is neither stored nor called, here or in HideIntro, so code that waits for the intro to
// close gets no signal from this call. The three texts share RecordF's buffer, so a long text can
// cut off head in the entry.
void SubScreenQuests::ShowIntro(const char* title, const char* text, const char* head,
                                [[maybe_unused]] IntroClosed onClosed)
{
    standins::RecordF("SubScreenQuests::ShowIntro", "%s,%s,%s", title ? title : "", text ? text : "",
                      head ? head : "");
}

void SubScreenQuests::HideIntro()
{
    standins::Record("SubScreenQuests::HideIntro");
}

void SubScreenQuests::ShowMe()
{
    standins::Record("SubScreenQuests::ShowMe");
}

void SubScreenQuests::HideMe()
{
    standins::Record("SubScreenQuests::HideMe");
}
