#include "TavShaderManager.h"

#include <cstdarg>
#include <cstdio>

namespace {

TavShaderManager::MessageCallback s_messageCallback = nullptr;

} // namespace

void TavShaderManager::SetMessageCallback(MessageCallback callback)
{
    s_messageCallback = callback;
}

TavShaderManager::MessageCallback TavShaderManager::GetMessageCallback()
{
    return s_messageCallback;
}

void TavShaderManager::PrintMessage(const char* format, ...)
{
    const MessageCallback callback = s_messageCallback;
    if (!callback)
        return;
    char text[kMaxMessageCharacters + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    callback(text);
}
