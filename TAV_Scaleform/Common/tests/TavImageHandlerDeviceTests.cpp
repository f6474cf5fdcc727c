// The registered handlers ask the graphics device itself: on the GL call
// recorder, DXT blocks pass through only when the GL has the extension.

#include "ImageHandlers/TavDDS_ImageFile.h"
#include "ImageHandlers/TavPVR_ImageFile.h"

#include "ImageHandlerTestSupport.h"
#include "TavAppStartUp.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavScaleformImageFixtures.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

namespace {

using namespace tavscaleformtesting;
using platform::flashui::ImageFormat;

class HandlerDeviceTest : public ::testing::Test {
protected:
    void Start(const char* extensions)
    {
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.integers[GL_MAX_VARYING_VECTORS] = 8;
        gl.extensions = extensions;
        TavBackBufferDesc desc;
        desc.framebuffer = 1;
        desc.colourRenderbuffer = 2;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
    }
    void TearDown() override { TavGraphicsDevice::Shutdown(); }
    TavGLRecorder gl;
};

TEST_F(HandlerDeviceTest, DXTPassesThroughOnlyWithTheExtension)
{
    DdsSpec dds;
    dds.data = Pattern(16);
    PvrSpec pvr;  // DXT1, 4 x 4
    pvr.data = Pattern(8);
    Start("GL_EXT_texture_compression_s3tc");
    auto a = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    auto b = handlertest::Load(TavPVR_ImageFile::Get(), WritePVR(pvr));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Format(), ImageFormat::DXT1);
    EXPECT_EQ(b->Format(), ImageFormat::DXT1);
    TavGraphicsDevice::Shutdown();

    Start("GL_OES_compressed_ETC1_RGB8_texture");
    a = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    b = handlertest::Load(TavPVR_ImageFile::Get(), WritePVR(pvr));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Format(), ImageFormat::RGBA8);
    EXPECT_EQ(b->Format(), ImageFormat::RGBA8);
    dds.fourCC = "ETC ";
    a = handlertest::Load(TavDDS_ImageFile::Get(), WriteDDS(dds));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Format(), ImageFormat::ETC1);
}

}  // namespace
