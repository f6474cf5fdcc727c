#pragma once

// A calendar time: seconds since 1970-01-01 00:00 UTC with its local and UTC
// calendar fields, an eight-digit hexadecimal text form (the time's four
// bytes lowest first, "%02x" each), differences and a display form.
//
// Times are 64-bit inside the program so that they pass 2038; the hex text
// holds 32 bits and is read as unsigned (1970 to 2106). A time outside that
// range has an empty hex text. An object belongs to one thread at a time.

#include <cstdint>
#include <ctime>
#include <string>

struct TavDateTimeDifference {
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t days = 0;
};

class TavDateTime {
public:
    // Prepares the lock around the C library's calendar calls. Called once by
    // the engine's system start; later calls do nothing.
    static void InitialiseMutex();

    TavDateTime() = default;

    void TavDateTimeFromTime(int64_t seconds);
    // From time(); returns 1.
    int32_t SetToNow();
    // Reads the four bytes from the first eight characters, two hex digits
    // each, lowest byte first; missing pairs read as 0, a pair that is not hex
    // reads as 0.
    void SetFromHexString(const std::string& text);
    void UpdateHexString();
    void GetDifference(const TavDateTime& other, TavDateTimeDifference* out) const;
    // "dd-mm-yyyy hh:mm:ss" in local time.
    void Format(std::string* out) const;

    int32_t IsValid() const { return m_valid; }
    int64_t GetTime() const { return m_time; }
    const std::string& GetHexString() const { return m_hex; }
    const std::tm& GetLocal() const { return m_local; }
    const std::tm& GetUTC() const { return m_utc; }

private:
    void BreakDown();

    int32_t m_valid = 0;
    std::tm m_local = {};
    std::tm m_utc = {};
    int64_t m_time = 0;
    std::string m_hex;
};

// The build revision text: "UNKNOWN" until TavLoadRevision read the file.
const char* TavGetRevision();
// Reads "<folder>/revision" and keeps its first line.
void TavLoadRevision(const char* folder);
