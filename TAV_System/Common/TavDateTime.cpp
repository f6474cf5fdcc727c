/*
 * Keeps a time in seconds as the master value and derives the calendar fields and hex text from
 * it. TavDateTimeFromTime and SetFromHexString are the two ways in, and both refresh the fields
 * through BreakDown; GetDifference and Format only read.
 */
#include "TavDateTime.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// gmtime and localtime share one record in the C library; calls are
// serialised here even though the reentrant forms are used.
std::recursive_mutex g_dateMutex;
} // namespace

// Nothing to prepare, since g_dateMutex is a static object with its own constructor.
void TavDateTime::InitialiseMutex() {}

void TavDateTime::BreakDown()
{
    std::lock_guard<std::recursive_mutex> lock(g_dateMutex);
    const std::time_t t = static_cast<std::time_t>(m_time);
    gmtime_r(&t, &m_utc);
    localtime_r(&t, &m_local);
}

void TavDateTime::UpdateHexString()
{
    m_hex.clear();
    if (m_time < 0 || m_time > 0xFFFFFFFFLL)
        return;
    const uint32_t value = static_cast<uint32_t>(m_time);
    char text[9];
    // Lowest byte first: 0x12345678 becomes "78563412".
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                  (value >> 24) & 0xFF);
    m_hex = text;
}

void TavDateTime::TavDateTimeFromTime(int64_t seconds)
{
    m_time = seconds;
    UpdateHexString();
    BreakDown();
    m_valid = 1;
}

int32_t TavDateTime::SetToNow()
{
    TavDateTimeFromTime(static_cast<int64_t>(std::time(nullptr)));
    return 1;
}

void TavDateTime::SetFromHexString(const std::string& text)
{
    // m_hex keeps the text as given, even if malformed. The test skips self-assignment when the
    // caller passes GetHexString().
    if (&text != &m_hex)
        m_hex = text;
    uint32_t value = 0;
    for (int pair = 0; pair < 4; ++pair) {
        const size_t at = static_cast<size_t>(pair) * 2;
        if (at >= m_hex.size())
            break;
        char digits[3] = {m_hex[at], at + 1 < m_hex.size() ? m_hex[at + 1] : '\0', '\0'};
        char* end = nullptr;
        const unsigned long byte = std::strtoul(digits, &end, 16);
        if (end == digits)
            continue;
        // Pair 0 is the lowest byte: "0102" gives 0x01 + (0x02 << 8) = 513.
        value |= static_cast<uint32_t>(byte & 0xFF) << (8 * pair);
    }
    m_time = value;
    BreakDown();
    m_valid = 1;
}

void TavDateTime::GetDifference(const TavDateTime& other, TavDateTimeDifference* out) const
{
    int64_t difference = m_time - other.m_time;
    if (difference < 0)
        difference = -difference;
    // The sign is dropped, so the order of the two times does not matter. 90061 seconds splits
    // into 1 day, 1 hour, 1 minute and 1 second.
    out->seconds = static_cast<int32_t>(difference % 60);
    out->minutes = static_cast<int32_t>((difference % 3600) / 60);
    out->hours = static_cast<int32_t>((difference % 86400) / 3600);
    out->days = static_cast<int32_t>(difference / 86400);
}

void TavDateTime::Format(std::string* out) const
{
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the offsets. An object never set prints
    // "00-01-1900 00:00:00".
    std::snprintf(text, sizeof(text), "%02d-%02d-%d %02d:%02d:%02d", m_local.tm_mday, m_local.tm_mon + 1,
                  m_local.tm_year + 1900, m_local.tm_hour, m_local.tm_min, m_local.tm_sec);
    out->assign(text);
}
