#pragma once

// A question to a game that may not be installed, answered by the fallback
// without one; a request, dropped without one. Each part of the inventory
// asks its own small interface this way, so a missing game never stops it.

#include <utility>

namespace inventory {

template <typename G, typename R, typename... A, typename... P>
R Ask(const G* game, R (G::*fn)(A...) const, R fallback, P&&... args)
{
    return game ? (game->*fn)(std::forward<P>(args)...) : fallback;
}

template <typename G, typename R, typename... A, typename... P>
R Ask(G* game, R (G::*fn)(A...), R fallback, P&&... args)
{
    return game ? (game->*fn)(std::forward<P>(args)...) : fallback;
}

template <typename G, typename... A, typename... P>
void Tell(G* game, void (G::*fn)(A...), P&&... args)
{
    if (game)
        (game->*fn)(std::forward<P>(args)...);
}

} // namespace inventory
