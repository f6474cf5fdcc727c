#pragma once

// TumboDirectorFactory: the program's mind of each Tumbo it makes, an AI
// director whose senses read the character's network and controller and
// whose routines reach the game through the services and object world it
// was handed.

#include "Character/Tumbo/TumboMind.h"

class ObjectRoutineWorld;
class RoutineServices;

class TumboDirectorFactory final : public TumboMindFactory {
public:
    // `services`, `objectWorld`: the routines' services and object world of
    // every director made here (not owned; they outlive the directors).
    TumboDirectorFactory(RoutineServices& services, ObjectRoutineWorld& objectWorld)
        : m_services(services), m_objectWorld(objectWorld)
    {
    }

    TumboMind* Create(Tumbo& character) override;
    void Destroy(TumboMind* mind) override;

private:
    RoutineServices& m_services;
    ObjectRoutineWorld& m_objectWorld;
};
