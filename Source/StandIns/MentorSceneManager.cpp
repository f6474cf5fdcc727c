/*
 * Records set-up, exit and each update's time step, and runs no scene of its own.
 */
#include "MentorSceneManager.h"

#include "StandInRecord.h"

void MentorSceneManager::Initialise()
{
    standins::Record("MentorSceneManager::Initialise");
}

void MentorSceneManager::Exit()
{
    standins::Record("MentorSceneManager::Exit");
}

void MentorSceneManager::Update([[maybe_unused]] float dt)
{
    standins::RecordF("MentorSceneManager::Update", "%g", static_cast<double>(dt));
}
