#pragma once

// TumboDirectorFactory: the program's mind of each Tumbo it makes, an AI
// director whose senses read the character's network and controller and
// whose routines reach the game through the services it was handed.

#include "Character/Tumbo/TumboMind.h"

class RoutineServices;

class TumboDirectorFactory final : public TumboMindFactory {
public:
    // `services`: the routines' services of every director made here (not
    // owned; they outlive the directors).
    explicit TumboDirectorFactory(RoutineServices& services) : m_services(services) {}

    TumboMind* Create(Tumbo& character) override;
    void Destroy(TumboMind* mind) override;

private:
    RoutineServices& m_services;
};
