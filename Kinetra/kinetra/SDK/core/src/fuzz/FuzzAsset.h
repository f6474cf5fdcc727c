#pragma once

// Shared by the runtime's fuzz targets: an exact-size, 16-aligned copy of the
// input (so a read one byte past the asset is caught), a quiet runtime set up
// once, and the two promises every locate makes: a refused asset keeps every
// byte, and a located asset dislocates back to the bytes that were read.

#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "QMP/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace kinetrafuzz {

struct ExactBlock
{
    ExactBlock(const uint8_t* bytes, size_t count)
        : size(static_cast<uint32_t>(count)),
          data(static_cast<uint8_t*>(::operator new(count ? count : 1, std::align_val_t(16)))),
          original(bytes, bytes + count)
    {
        if (count)
            std::memcpy(data, bytes, count);
    }
    ~ExactBlock() { ::operator delete(data, std::align_val_t(16)); }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;

    bool unchanged() const { return size == 0 || std::memcmp(data, original.data(), size) == 0; }
    // Stops the run (a finding) when the bytes differ from the input.
    void expectUnchanged(const char* when) const
    {
        if (unchanged())
            return;
        for (uint32_t i = 0; i < size; ++i)
            if (data[i] != original[i])
            {
                std::fprintf(stderr, "%s: byte %u is 0x%02x, was 0x%02x\n", when, i, data[i], original[i]);
                break;
            }
        std::abort();
    }

    uint32_t size;
    uint8_t* data;
    std::vector<uint8_t> original;
};

// The runtime's registries, once per process, with the log kept quiet: every
// refusal is logged and the fuzzer makes millions of them.
inline void startRuntime()
{
    static bool started = [] {
        QMP::getLog().m_consoleEnabled = false;
        QMP::getLog().m_fileEnabled = false;
        KR::Manager::initLibrary();
        KR::Manager::allocateSemanticTables();
        static KR::Dispatcher* dispatcher = KR::DispatcherBasic::create();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        KR::registerCoreAnimFormats();
        return true;
    }();
    (void)started;
}

} // namespace kinetrafuzz
