/*
 * Records notification calls and routes situations to registered handlers. RegisterSituation
 * stores a handler under a name, and DeliverSituation looks that name up and calls it with the
 * data. How the app was opened comes from settable answers.
 */
#include "Notifications.h"

#include "StandInRecord.h"

#include <map>
#include <string>

void Notifications::CheckPermissionOnBoot()
{
    standins::Record("Notifications::CheckPermissionOnBoot");
}

void Notifications::Initialise()
{
    standins::Record("Notifications::Initialise");
}

void Notifications::Deinitialise()
{
    standins::Record("Notifications::Deinitialise");
}

bool Notifications::WasOpenedFromNotification()
{
    return standins::GetAnswers().openedFromNotification;
}

const char* Notifications::GetOpeningSituation()
{
    return standins::GetAnswers().notificationSituation.c_str();
}

namespace {
std::map<std::string, Notifications::SituationHandler> g_situations;
} // namespace

void Notifications::RegisterSituation(const char* situation, SituationHandler handler)
{
    standins::RecordF("Notifications::RegisterSituation", "%s", situation);
    // Registering a name again replaces its handler. The name must not be null, since a
    // std::string key is built from it.
    g_situations[situation] = handler;
}

void Notifications::SaveSituations(int64_t now)
{
    standins::RecordF("Notifications::SaveSituations", "%lld", static_cast<long long>(now));
}

void Notifications::DeliverSituation(const char* situation, const TavDictionaryEntry* data)
{
    const auto found = g_situations.find(situation);
    // An unknown name or a null handler is ignored silently.
    if (found != g_situations.end() && found->second)
        found->second(data);
}
