#pragma once

// The shader manager's message output: every report of the shader pipeline
// (file parse, include expansion, compile and link errors) goes through
// PrintMessage to one callback the application installs. Without a callback
// messages are dropped.

#include <cstdint>

class TavShaderManager {
public:
    using MessageCallback = void (*)(const char* text);

    static constexpr int32_t kMaxMessageCharacters = 1022;

    // Installs (or, with null, removes) the callback.
    static void SetMessageCallback(MessageCallback callback);
    static MessageCallback GetMessageCallback();
    // Formats printf-style into at most 1,022 characters and hands the text
    // to the callback.
    static void PrintMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
