/*
 * Records the scenario calls; no scenario is loaded or played.
 */
#include "StartScenarios.h"

#include "StandInRecord.h"

void StartScenarios::Load()
{
    standins::Record("StartScenarios::Load");
}

void StartScenarios::Clear()
{
    standins::Record("StartScenarios::Clear");
}

void StartScenarios::OnEnterMainGame()
{
    standins::Record("StartScenarios::OnEnterMainGame");
}

void StartScenarios::OnLeaveMainGame()
{
    standins::Record("StartScenarios::OnLeaveMainGame");
}

// kind appears in the log but does not affect the answer, which is startScenarioResult for any
// kind. A test that needs another result must change that field between calls.
int32_t StartScenarios::PlayStartScenario([[maybe_unused]] int32_t kind)
{
    standins::RecordF("StartScenarios::PlayStartScenario", "%d", kind);
    return standins::GetAnswers().startScenarioResult;
}

void StartScenarios::ChooseEnvironmentSwitchScenario()
{
    standins::Record("StartScenarios::ChooseEnvironmentSwitchScenario");
}
