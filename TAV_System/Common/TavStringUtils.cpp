/*
 * Bounded copies into caller-owned char buffers; both functions leave the buffer terminated
 * whenever it has room for at least one character.
 */
#include "TavStringUtils.h"

char* TavStringUtils::CopyBounded(char* buffer, int32_t bufferSize, const char* text, int32_t count)
{
    if (!buffer || bufferSize <= 0)
        return nullptr;
    if (count < 0)
        count = bufferSize - 1;
    // With bufferSize 4, count 3 passes and its terminator lands in buffer[3]; count 4 would put
    // it one past the end.
    if (count >= bufferSize) {
        buffer[0] = '\0';
        return nullptr;
    }
    int32_t i = 0;
    if (text) {
        for (; i < count && text[i] != '\0'; ++i)
            buffer[i] = text[i];
    }
    buffer[i] = '\0';
    return buffer;
}

void TavStringUtils::CopyFromWide(char* buffer, int32_t bufferSize, const wchar_t* text)
{
    if (!buffer || bufferSize <= 0)
        return;
    int32_t i = 0;
    if (text)
        for (; i < bufferSize - 1 && text[i] != L'\0'; ++i)
            buffer[i] = static_cast<char>(static_cast<uint32_t>(text[i]) & 0xFF);
    buffer[i] = '\0';
}
