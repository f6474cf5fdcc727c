/*
 * Picks one shadow-map mode and format for the device, keeps them in two file-level variables, and
 * builds maps to match. CreateResources has to run before Create, because Create reads the stored
 * mode; until then, and after ReleaseResources, a map comes out with no texture and no depth
 * buffer. The mode also decides who owns the depth buffer, which Destroy and SetAsRenderTarget
 * read back from ownsDepth.
 */
#include "TavShadowMap.h"

#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavRenderTarget.h"
#include "TavTexture.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <initializer_list>

namespace {

TavMemoryId& ShadowMapId()
{
    static TavMemoryId s_id("TAV Shadow Map");
    return s_id;
}

int32_t s_mode = TavShadowMap::kModeNone;
int32_t s_format = 0;

} // namespace

int32_t TavShadowMap::ChooseMode(int32_t* outFormat)
{
    int32_t mode = kModeNone;
    int32_t chosen = 0;
    const bool highPrecision = TavGraphicsDevice::GetCapability(kTavCapHighPrecisionFragment) != 0;
    // A software rasteriser reads a packed depth-stencil texture through a
    // slower path than plain 16-bit depth, for every shadowed pixel, and a
    // map keeps no stencil. Sixteen bits still resolve the depth biases
    // shadow maps are drawn with (a few ten-thousandths of the light's
    // range) in tens of steps.
    const bool software = TavGraphicsDevice::GetCapability(kTavCapSoftwareRasteriser) != 0;
    // Without depth textures, formats 66 and 67 are passed over even when supported if they are
    // depth formats, so the search reaches 3. If nothing matches, the result is kModeNone with
    // format 0.
    for (int32_t format : {66, 67, 3}) {
        if (format == 66 && (!highPrecision || software))
            continue;
        if (!TavGraphicsDevice::IsTextureFormatSupported(format))
            continue;
        if (TavGraphicsDevice::IsDepthTextureFormat(format)) {
            if (!TavGraphicsDevice::GetCapability(kTavCapDepthTextures))
                continue;
            mode = TavGraphicsDevice::GetCapability(kTavCapShadowSamplers) ? kModeDepthCompare : kModeDepthTexture;
            chosen = format;
            break;
        }
        mode = kModeColour;
        chosen = format;
    }
    if (outFormat)
        *outFormat = chosen;
    return mode;
}

void TavShadowMap::CreateResources()
{
    s_mode = ChooseMode(&s_format);
}

void TavShadowMap::ReleaseResources()
{
    // Only the mode is reset. Create looks at s_format only in the other modes, so the old value
    // does no harm there.
    s_mode = kModeNone;
}

int32_t TavShadowMap::GetMode()
{
    return s_mode;
}

int32_t TavShadowMap::GetFormat()
{
    return s_format;
}

TavShadowMap* TavShadowMap::Create(int32_t width, int32_t height)
{
    auto* map = TAV_NEW(&ShadowMapId()) TavShadowMap();
    map->wrapS = map->wrapT = map->wrapR = GL_CLAMP_TO_EDGE;
    // Linear filtering suits hardware comparison, where the comparison results are blended. In the
    // other modes it would blend stored depths, and blending the separate channels of a packed
    // depth gives a meaningless value.
    const uint32_t filter = s_mode == kModeDepthCompare ? GL_LINEAR : GL_NEAREST;
    map->minFilter = map->magFilter = filter;
    map->width = width;
    map->height = height;
    map->format = 0;
    if (s_mode == kModeColour) {
        map->format = s_format;
        map->texture = TavTexture::Create(&ShadowMapId(), "Shadow Map RGBA", width, height, 1, s_format, 1, 0);
        map->texture->SetFilter(GL_NEAREST, GL_NEAREST);
        // The target belongs to the texture and goes with it; only the depth buffer made below is
        // the map's own.
        map->colourTarget = map->texture->GetRenderTarget(0);
        const bool packed = TavGraphicsDevice::IsTextureFormatSupported(66) &&
                            TavGraphicsDevice::GetCapability(kTavCapHighPrecisionFragment);
        map->depthBuffer = TavDepthBuffer::Create(&ShadowMapId(), width, height, packed ? 66 : 67, 0);
        map->ownsDepth = 1;
    } else if (s_mode == kModeDepthTexture || s_mode == kModeDepthCompare) {
        map->format = s_format;
        map->texture = TavTexture::Create(&ShadowMapId(), "Shadow Map", width, height, 1, s_format, 3, 0);
        map->texture->SetFilter(filter, filter);
        if (s_mode == kModeDepthCompare)
            map->texture->SetCompareMode(GL_COMPARE_REF_TO_TEXTURE_EXT, GL_LEQUAL);
        // Borrowed from the texture, which was created with usage 3 and destroys the buffer
        // itself. ownsDepth stays 0 so that Destroy does not free it twice.
        map->depthBuffer = map->texture->depthBuffer;
    }
    return map;
}

void TavShadowMap::Destroy(TavShadowMap* map)
{
    if (!map)
        return;
    TavTexture::Destroy(map->texture);
    if (map->ownsDepth)
        TavDepthBuffer::Destroy(map->depthBuffer);
    TAV_DELETE(map);
}

void TavShadowMap::SetAsRenderTarget()
{
    TavGraphicsDevice::SetRenderTarget(depthBuffer, ownsDepth ? colourTarget : nullptr);
}
