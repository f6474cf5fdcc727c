#pragma once

// The callbacks a routine or an animal state runs on animation events, by
// event name. Starts empty, with id -1 and no name.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class AnimEventCallbackSet {
public:
    using Callback = void (*)(void* user);

    AnimEventCallbackSet() = default;

    // Adds a callback for the named event (several may share a name; they
    // run in the order added).
    void Add(std::string_view eventName, Callback callback, void* user);
    // Runs the callbacks of the named event; the number run.
    int32_t Run(std::string_view eventName) const;
    bool IsEmpty() const { return m_callbacks.empty(); }

    int32_t id = -1;
    std::string name;

private:
    struct Entry {
        Callback callback = nullptr;
        void* user = nullptr;
    };
    std::map<std::string, std::vector<Entry>, std::less<>> m_callbacks;
};
