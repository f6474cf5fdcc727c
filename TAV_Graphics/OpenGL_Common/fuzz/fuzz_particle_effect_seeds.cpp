// Seeds: the sample effect's shape and small effects touching every key.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::vector<std::string> seeds = {
        R"({"Emitters":[{"ParticleType":"Spark","CreationMode":"Sinusoidal","SineWaveFrequency":0.5,
"SineWaveLowerLimit":0.2,"GroundResponseType":"Bounce","GroundHeight":0,"Speed":6,"SpeedVariance":2,
"MinSpreadAngle":0,"MaxSpreadAngle":30,"Immortal":true,"PositionOffset":[0,0.5,0],"PositionVariance":[0.1,0,0.1],
"Delay":0.5,"Lifespan":2,"LifespanVariance":1,"EmissionRate":40,"Gravity":9.8}],
"Particles":[{"Name":"Spark","TextureFilePath":"textures/spark.tga","BlendMode":"Subtract",
"ColourGradientRed":[1,1,0.8],"ColourGradientGreen":[1,0.6,0.1],"ColourGradientBlue":[0.6,0.1,0],
"ColourGradientAlpha":[1,0.8,0],"SizeStart":0.15,"SizeEnd":0.05,"SizeVariancePercentage":20,"Lifespan":0.8,
"LifespanVariance":0.2,"Acceleration":[0,1,0],"AccelerationVariance":[1,1,1],"Rotation":10,"RotationVariance":5,
"RotationVelocity":90,"RotationVelocityVariance":45,"AtlasNumberOfFrames":4,"AtlasStartCoord":[0,0],
"AtlasFrameSize":[0.5,0.5],"AtlasFrameDeltaTime":0.25,"TextureAddress":"Mirror"}]})",
        R"({"Emitters":[{"ParticleType":"A"},{"ParticleType":"B"}],"Particles":[{"Name":"A"}]})",
        R"({"Emitters":[],"Particles":[]})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds, "");
}
