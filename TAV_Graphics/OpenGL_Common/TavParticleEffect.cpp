#include "TavParticleEffect.h"

#include "TavDebug.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <cmath>
#include <cstring>
#include <strings.h>

namespace {

float Clamp01x255(float v)
{
    const float s = v * 255.0f;
    if (!(s > 0))
        return 0;
    return s > 255 ? 255 : s;
}

const TavJSONValue* Member(const TavJSONValue* object, const char* key)
{
    for (size_t i = 0; i < object->count; ++i)
        if (std::strcmp(object->keys[i], key) == 0)
            return object->values[i];
    return nullptr;
}

void Number(const TavJSONValue* object, const char* key, float* out)
{
    float v;
    if (TavJSON::ValueGetFloat(Member(object, key), &v) && std::isfinite(v))
        *out = v;
}

void Vector3(const TavJSONValue* object, const char* key, float* out)
{
    float v[3];
    if (TavJSON::ValueGetVector3(Member(object, key), v) && std::isfinite(v[0]) && std::isfinite(v[1]) &&
        std::isfinite(v[2]))
        std::memcpy(out, v, sizeof v);
}

// 1 with the text of a string member; 0 when absent (another type counts
// as absent too).
int String(const TavJSONValue* object, const char* key, std::string* out)
{
    const TavJSONValue* v = Member(object, key);
    if (!v || v->type != kTavJSONString)
        return 0;
    *out = v->string;
    return 1;
}

// A choice among names (case-insensitive): its index, -1 when the text
// names none of them, `absent` when the key is missing.
int Choice(const TavJSONValue* object, const char* key, const char* const* names, int count, int absent)
{
    std::string text;
    if (!String(object, key, &text))
        return Member(object, key) ? -1 : absent;
    for (int i = 0; i < count; ++i)
        if (strcasecmp(text.c_str(), names[i]) == 0)
            return i;
    return -1;
}

int ReadEmitter(const TavJSONValue* e, TavParticleEmitterDef* d, std::string* error)
{
    static const char* const kModes[] = {"Linear", "Sinusoidal"};
    static const char* const kGround[] = {"Bounce", "Stick"};
    String(e, "ParticleType", &d->particleType);
    const int mode = Choice(e, "CreationMode", kModes, 2, 0);
    if (mode < 0) {
        *error = "an emitter's \"CreationMode\" is neither Linear nor Sinusoidal";
        return 0;
    }
    d->creationMode = mode;
    const int ground = Choice(e, "GroundResponseType", kGround, 2, -2);
    if (ground == -1) {
        *error = "an emitter's \"GroundResponseType\" is neither Bounce nor Stick";
        return 0;
    }
    d->groundResponse = ground == 0 ? TavParticleEmitterDef::kGroundBounce
                        : ground == 1 ? TavParticleEmitterDef::kGroundStick
                                      : TavParticleEmitterDef::kGroundNone;
    Number(e, "SineWaveFrequency", &d->sineFrequency);
    Number(e, "SineWaveLowerLimit", &d->sineLowerLimit);
    Number(e, "GroundHeight", &d->groundHeight);
    Number(e, "Speed", &d->speed);
    Number(e, "SpeedVariance", &d->speedVariance);
    Number(e, "MinSpreadAngle", &d->minSpreadAngle);
    Number(e, "MaxSpreadAngle", &d->maxSpreadAngle);
    const TavJSONValue* immortal = Member(e, "Immortal");
    if (immortal && (immortal->type == kTavJSONTrue || immortal->type == kTavJSONFalse))
        d->immortal = immortal->type == kTavJSONTrue;
    Vector3(e, "PositionOffset", d->positionOffset);
    Vector3(e, "PositionVariance", d->positionVariance);
    Number(e, "Delay", &d->delay);
    Number(e, "Lifespan", &d->lifespan);
    Number(e, "LifespanVariance", &d->lifespanVariance);
    Number(e, "EmissionRate", &d->emissionRate);
    Number(e, "Gravity", &d->gravity);
    return 1;
}

int ReadGradientArray(const TavJSONValue* p, const char* key, std::vector<float>* out)
{
    const TavJSONValue* v = Member(p, key);
    if (!v)
        return 1;
    if (v->type != kTavJSONArray || v->count > TavParticleEmitterColourGradient::kMaxKeys)
        return 0;
    out->resize(v->count);
    return v->count == 0 || TavJSON::ValueGetFloatArray(v, out->data(), v->count);
}

int ReadKind(const TavJSONValue* p, TavParticleKindDef* d, std::string* error)
{
    static const char* const kAddress[] = {"Clamp", "Wrap", "Mirror"};
    String(p, "Name", &d->name);
    if (String(p, "TextureFilePath", &d->textureFilePath) && !d->textureFilePath.empty() &&
        !TavFile::IsPlainRelativePath(d->textureFilePath.c_str())) {
        *error = "a particle's \"TextureFilePath\" is not a plain name inside the resource folder";
        return 0;
    }
    std::string blend;
    if (String(p, "BlendMode", &blend)) {
        // Exact names; any other text is additive.
        d->blendMode = blend == "Subtract"      ? TavParticleKindDef::kSubtract
                       : blend == "Transparent" ? TavParticleKindDef::kTransparent
                                                : TavParticleKindDef::kAdditive;
    }
    const int address = Choice(p, "TextureAddress", kAddress, 3, 0);
    if (address < 0) {
        *error = "a particle's \"TextureAddress\" is not Clamp, Wrap or Mirror";
        return 0;
    }
    d->textureAddress = address;

    std::vector<float> channels[4];
    static const char* const kChannels[4] = {"ColourGradientRed", "ColourGradientGreen", "ColourGradientBlue",
                                             "ColourGradientAlpha"};
    for (int c = 0; c < 4; ++c) {
        if (!ReadGradientArray(p, kChannels[c], &channels[c])) {
            *error = "a particle's colour gradient is not an array of at most 65 numbers";
            return 0;
        }
    }
    const size_t n = channels[0].size();
    for (int c = 1; c < 4; ++c) {
        if (channels[c].size() != n) {
            *error = "a particle's four colour gradient arrays differ in length";
            return 0;
        }
    }
    if (n == 1) {
        *error = "a particle's colour gradient has a single key";
        return 0;
    }
    if (n >= 2)
        d->gradient.Build(channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data(),
                          static_cast<int>(n));

    Number(p, "SizeStart", &d->sizeStart);
    Number(p, "SizeEnd", &d->sizeEnd);
    float percent = 0;
    Number(p, "SizeVariancePercentage", &percent);
    d->sizeVariance = percent / 100.0f;
    Number(p, "Lifespan", &d->lifespan);
    Number(p, "LifespanVariance", &d->lifespanVariance);
    Vector3(p, "Acceleration", d->acceleration);
    Vector3(p, "AccelerationVariance", d->accelerationVariance);
    Number(p, "Rotation", &d->rotation);
    Number(p, "RotationVariance", &d->rotationVariance);
    Number(p, "RotationVelocity", &d->rotationVelocity);
    Number(p, "RotationVelocityVariance", &d->rotationVelocityVariance);
    const TavJSONValue* frames = Member(p, "AtlasNumberOfFrames");
    if (frames && frames->type == kTavJSONNumber && (frames->numberFlags & TavJSONValue::kIntValid) &&
        frames->integer > 0) {
        if (frames->integer > 65536) {
            *error = "a particle's \"AtlasNumberOfFrames\" is too large";
            return 0;
        }
        d->atlasFrames = static_cast<int32_t>(frames->integer);
        if (!TavJSON::ValueGetFloatArray(Member(p, "AtlasStartCoord"), d->atlasStart, 2) ||
            !TavJSON::ValueGetFloatArray(Member(p, "AtlasFrameSize"), d->atlasFrameSize, 2)) {
            *error = "a particle atlas needs two-number \"AtlasStartCoord\" and \"AtlasFrameSize\"";
            return 0;
        }
    }
    Number(p, "AtlasFrameDeltaTime", &d->atlasFrameDeltaTime);
    return 1;
}

} // namespace

TavParticleEmitterColourGradient::TavParticleEmitterColourGradient()
{
    for (uint32_t& c : colours)
        c = 0xFF0000FFu;
}

uint32_t TavParticleEmitterColourGradient::Pack(const float* rgba)
{
    return static_cast<uint32_t>(Clamp01x255(rgba[0])) | static_cast<uint32_t>(Clamp01x255(rgba[1])) << 8 |
           static_cast<uint32_t>(Clamp01x255(rgba[2])) << 16 | static_cast<uint32_t>(Clamp01x255(rgba[3])) << 24;
}

void TavParticleEmitterColourGradient::SetColour(int index, const float* rgba)
{
    if (index >= 0 && index < kEntries)
        colours[index] = Pack(rgba);
}

void TavParticleEmitterColourGradient::Build(const float* red, const float* green, const float* blue,
                                             const float* alpha, int n)
{
    if (n < 2 || n > kMaxKeys) {
        const float white[4] = {1, 1, 1, 1};
        for (int j = 0; j < kEntries; ++j)
            SetColour(j, white);
        return;
    }
    const int step = kEntries / (n - 1);
    for (int j = 0; j < kEntries; ++j) {
        int k = static_cast<int>(static_cast<float>(j) / 63.0f * static_cast<float>(n - 1));
        if (k > n - 1)
            k = n - 1;
        const int k1 = k + 1 < n ? k + 1 : n - 1;
        float rgba[4] = {red[k], green[k], blue[k], alpha[k]};
        const float f = static_cast<float>(j - step * k) / static_cast<float>(step);
        if (f > 0) {
            rgba[0] += (red[k1] - red[k]) * f;
            rgba[1] += (green[k1] - green[k]) * f;
            rgba[2] += (blue[k1] - blue[k]) * f;
            rgba[3] += (alpha[k1] - alpha[k]) * f;
        }
        SetColour(j, rgba);
    }
}

int32_t TavParticleEffectDef::Parse(const char* text, size_t length, std::string* error)
{
    emitters.clear();
    kinds.clear();
    std::string reason;
    TavJSON json;
    const TavJSONValue* root = nullptr;
    const TavJSONValue* emitterArray = nullptr;
    const TavJSONValue* kindArray = nullptr;
    int ok = 0;
    if (!json.Parse(text, length) || !(root = json.GetRoot()) || root->type != kTavJSONObject) {
        reason = "not a JSON object";
    } else if (!TavJSON::ValueGetArray(Member(root, "Emitters"), &emitterArray) ||
               !TavJSON::ValueGetArray(Member(root, "Particles"), &kindArray)) {
        reason = "the \"Emitters\" and \"Particles\" arrays are missing";
    } else if (emitterArray->count > kMaxEmitters || kindArray->count > kMaxKinds) {
        reason = "too many emitters or particles";
    } else {
        ok = 1;
        for (size_t i = 0; ok && i < kindArray->count; ++i) {
            const TavJSONValue* p = kindArray->values[i];
            if (p->type != kTavJSONObject) {
                reason = "a particle entry is not an object";
                ok = 0;
                break;
            }
            kinds.emplace_back();
            ok = ReadKind(p, &kinds.back(), &reason);
        }
        for (size_t i = 0; ok && i < emitterArray->count; ++i) {
            const TavJSONValue* e = emitterArray->values[i];
            if (e->type != kTavJSONObject) {
                reason = "an emitter entry is not an object";
                ok = 0;
                break;
            }
            TavParticleEmitterDef d;
            ok = ReadEmitter(e, &d, &reason);
            if (!ok)
                break;
            for (size_t k = 0; k < kinds.size(); ++k) {
                if (kinds[k].name == d.particleType) {
                    d.kindIndex = static_cast<int32_t>(k);
                    break;
                }
            }
            if (d.kindIndex < 0) {
                // An emitter without its particle kind cannot emit anything;
                // the rest of the effect still works.
                TavDebug::Printf("particle effect: emitter %zu dropped: no particle named \"%s\"", i,
                                 d.particleType.c_str());
                continue;
            }
            emitters.push_back(d);
        }
    }
    if (!ok) {
        emitters.clear();
        kinds.clear();
        if (error)
            *error = reason;
        return 0;
    }
    return 1;
}

int32_t TavParticleEffectDef::Load(const char* path)
{
    TavFile file;
    std::string reason = "the file cannot be read";
    int32_t ok = 0;
    if (file.Load(path))
        ok = Parse(static_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()), &reason);
    file.FreeData();
    if (!ok)
        TavDebug::Printf("particle effect \"%s\" refused: %s", path ? path : "", reason.c_str());
    return ok;
}

int32_t TavParticleEffectDef::PoolCapacity(float emissionRate, float lifespan, float lifespanVariance)
{
    const double capacity = static_cast<double>(emissionRate) * (static_cast<double>(lifespan) + lifespanVariance);
    // A capacity that truncates to 0 still gets one slot, so nothing writes
    // past an empty pool or divides by its size.
    if (!(capacity >= 1))
        return 1;
    if (capacity >= kMaxPoolCapacity)
        return kMaxPoolCapacity;
    return static_cast<int32_t>(capacity);
}

int32_t TavParticleSpawnCount(float rate, float dt, float* carry)
{
    if (!(dt > 0))
        return 0;
    *carry += rate * dt;
    // Rounding in the float sums leaves the carry a hair short of a whole
    // particle (12 x 5/60 is 0.99999994); that counts as the whole one.
    const float n = std::floor(*carry + 1e-5f);
    *carry -= n;
    if (*carry < 0)
        *carry = 0;
    if (n < 0)
        return 0;
    return n > 4096.0f ? 4096 : static_cast<int32_t>(n);
}

void TavParticleDistanceFade(float out[4], float nearStart, float nearEnd, float farStart, float farEnd,
                             float fieldOfView)
{
    const float scale = 1.0f / std::tan(fieldOfView * 0.5f);
    out[0] = nearStart * scale;
    out[1] = 1.0f / (nearEnd - nearStart) * scale;
    out[2] = 1.0f / (farEnd - farStart) * scale;
    out[3] = farEnd * scale;
}
