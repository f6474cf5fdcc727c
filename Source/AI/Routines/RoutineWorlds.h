#pragma once

// What the routines with a world of their own reach outside themselves: the
// program's implementations (GameMain), or a test's fakes. The routine maker
// holds the record and each of those routines reads its world from it as it
// goes; a null world gets the routine's harmless answers (nothing happens).

class BallTapWorld;
class BucketWorld;
class DeflectWorld;
class FightingWorld;
class SkatingWorld;
class SparringWorld;
class TrampolineWorld;

struct RoutineWorlds {
    BallTapWorld* ballTap = nullptr;
    BucketWorld* bucket = nullptr;
    DeflectWorld* deflect = nullptr;
    FightingWorld* fighting = nullptr;
    SkatingWorld* skating = nullptr;
    SparringWorld* sparring = nullptr;
    TrampolineWorld* trampoline = nullptr;
};
