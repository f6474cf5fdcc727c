#pragma once

// Private to TavGraphicsGL: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavGraphicsGL
#error "an internal header of TavGraphicsGL: include its public headers instead"
#endif

// Helpers shared by the texture code: binding on unit 0 through the device's
// unit cache, and uploads whose rows are not 4-byte aligned.

#include "TavGL.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2.h>

namespace tavtexture {

// Texture work binds on unit 0 directly and leaves texture 0 there, which is
// what the unit cache then says.
inline void BindOnUnitZero(GLenum target, uint32_t name)
{
    tavdevice::DeviceState& d = tavdevice::Device();
    if (d.activeUnit != GL_TEXTURE0) {
        d.activeUnit = GL_TEXTURE0;
        TavGL().ActiveTexture(GL_TEXTURE0);
    }
    TavGL().BindTexture(target, name);
}

inline void UnbindUnitZero(GLenum target)
{
    TavGL().BindTexture(target, 0);
    tavdevice::Device().units[0] = nullptr;
}

// GL reads rows padded to 4 bytes unless told otherwise; packed rows of
// another length are uploaded with alignment 1 and the default put back.
class UnpackAlignment {
public:
    explicit UnpackAlignment(uint64_t rowBytes) : m_changed(rowBytes % 4 != 0)
    {
        if (m_changed)
            TavGL().PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    ~UnpackAlignment()
    {
        if (m_changed)
            TavGL().PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    UnpackAlignment(const UnpackAlignment&) = delete;
    UnpackAlignment& operator=(const UnpackAlignment&) = delete;

private:
    bool m_changed;
};

} // namespace tavtexture
