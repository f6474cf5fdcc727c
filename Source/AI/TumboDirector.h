#pragma once

// TumboDirectorFactory: the program's mind of each Tumbo it makes, an AI
// director whose senses read the character's network and controller and
// whose routines reach the game through the services, object world and
// game it was handed.

#include "AIDirector.h"

#include "Character/Tumbo/TumboMind.h"

class ObjectRoutineWorld;
class RoutineGame;
class RoutineServices;

class TumboDirectorFactory final : public TumboMindFactory {
public:
    // `services`, `objectWorld`, `game`: the routines' services, object
    // world and game of every director made here (not owned; they outlive
    // the directors); `hooks` what each director reaches through the program.
    TumboDirectorFactory(RoutineServices& services, ObjectRoutineWorld& objectWorld, RoutineGame& game,
                         const AIDirector::Hooks& hooks)
        : m_services(services), m_objectWorld(objectWorld), m_game(game), m_hooks(hooks)
    {
    }

    TumboMind* Create(Tumbo& character) override;
    void Destroy(TumboMind* mind) override;

private:
    RoutineServices& m_services;
    ObjectRoutineWorld& m_objectWorld;
    RoutineGame& m_game;
    AIDirector::Hooks m_hooks;
};
