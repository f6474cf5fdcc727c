#pragma once

// Hears every game event while it lives and keeps each as text:
// "id" or "id(arg,arg)" with strings as written, ints and floats in decimal
// and bools as 0/1 (tests only).

#include <string>
#include <vector>

namespace profiletest {

class GameEventLog {
public:
    GameEventLog();
    ~GameEventLog();
    GameEventLog(const GameEventLog&) = delete;
    GameEventLog& operator=(const GameEventLog&) = delete;

    const std::vector<std::string>& Events() const;
    void Clear();
};

} // namespace profiletest
