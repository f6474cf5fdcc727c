// A hostile toy object file: the first byte picks the section read (a
// balloon's "BALLOON_DATA" into a balloon without a body, or a ball gun's
// "BALLGUN_DATA"), the rest is the JSON text. The times stay usable
// divisors and the speed above 0.

#include "BallGun/BallGun.h"
#include "Balloon/Balloon.h"
#include "Balloon/BalloonWorld.h"

#include "TavJSON.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TavJSON document;
    if (!document.Parse(reinterpret_cast<const char*>(data + 1), size - 1))
        return 0;
    size_t total = 0;
    if (data[0] % 2 == 0) {
        QuietBalloonWorld world;
        auto* balloon = new Balloon(nullptr, 0, world);
        balloon->ReadBalloonData(document.GetRoot());
        const float time = balloon->GetMaxInflationTime();
        if (!(time > 0.0f) || !std::isfinite(time))
            __builtin_trap();
        total += balloon->GetRingName().GetLength();
        DynamicObject::Delete(balloon);
    } else {
        BallGunData gun;
        BallGunData::Read(document.GetRoot(), gun);
        if (!(gun.shotSpeed > 0.0f) || !std::isfinite(gun.shotSpeed) || !(gun.shotPeriod >= 0.0f) ||
            !std::isfinite(gun.shotPeriod) || !(gun.shotTimeDeviation >= 0.0f) ||
            !std::isfinite(gun.shotTimeDeviation))
            __builtin_trap();
        total += std::char_traits<char>::length(gun.GetBallPath());
    }
    return total == SIZE_MAX ? 1 : 0;
}
