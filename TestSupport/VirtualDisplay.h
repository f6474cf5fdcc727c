#pragma once

// An X server of the test's own (Xvfb), on the first free display number,
// for tests that open real windows. It is stopped when the object goes.

#include <initializer_list>
#include <string>
#include <sys/types.h>

namespace tavtest {

class VirtualDisplay {
public:
    // `screen` as Xvfb's -screen 0 takes it ("640x480x24"); `extra`, more
    // arguments for the server (e.g. {"-extension", "MIT-SHM"} to offer no
    // shared memory).
    explicit VirtualDisplay(const char* screen, std::initializer_list<const char*> extra = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // The display's name (":3"); empty when no server started (no Xvfb).
    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace tavtest
