#include "KR/CharacterController.h"

#include "KR/AttribDataTypes.h"

#include <cstddef>
#include <cstring>

namespace KR {


AttribData* AttribDataCharacterController::create(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator,
                                                  uint16_t refCount)
{
    return createFixedAttrib(outHandle, allocator, ATTRIB_TYPE_CHARACTER_CONTROLLER, refCount);
}

namespace {

float floatAt(const void* def, uint32_t offset)
{
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(def) + offset, sizeof(value));
    return value;
}

} // namespace

float CharacterControllerDef::getHeight(const void* def) { return floatAt(def, 4); }
float CharacterControllerDef::getRadius(const void* def) { return floatAt(def, 16); }
float CharacterControllerDef::getSkinWidth(const void* def) { return floatAt(def, 20); }
float CharacterControllerDef::getStepHeight(const void* def) { return floatAt(def, 24); }
float CharacterControllerDef::getMaxPushForce(const void* def) { return floatAt(def, 28); }
float CharacterControllerDef::getMaxSlopeAngle(const void* def) { return floatAt(def, 32); }

} // namespace KR
