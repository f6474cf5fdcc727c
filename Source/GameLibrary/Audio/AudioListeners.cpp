#include "AudioListeners.h"

#include "TavMatrix.h"
#include "TavSoundEvent.h"

#include <vector>

namespace AudioListeners {

namespace {

struct Table {
    std::vector<AudioListener> records;
    uint8_t activeCount = 0;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

bool Initialise()
{
    table().records.clear();
    table().activeCount = 0;
    return true;
}

void Release()
{
    std::vector<AudioListener>().swap(table().records);
    table().activeCount = 0;
}

void Enable(int32_t index)
{
    if (index < 0)
        return;
    Table& t = table();
    if (t.records.size() < static_cast<size_t>(index) + 1)
        t.records.resize(static_cast<size_t>(index) + 1);
    AudioListener& r = t.records[static_cast<size_t>(index)];
    if (!r.active) {
        r.active = 1;
        ++t.activeCount;
    }
}

void Disable(int32_t index)
{
    AudioListener* r = Get(index);
    if (r && r->active) {
        r->active = 0;
        --table().activeCount;
    }
}

AudioListener* Get(int32_t index)
{
    Table& t = table();
    return index >= 0 && static_cast<size_t>(index) < t.records.size() ? &t.records[static_cast<size_t>(index)]
                                                                          : nullptr;
}

int32_t GetActiveCount()
{
    return table().activeCount;
}

void BuildTransform(const AudioListener& r, TavMatrix* out)
{
    const float x = r.orientation[0], y = r.orientation[1], z = r.orientation[2], w = r.orientation[3];
    TavMatrix& m = *out;
    m.rows[0][0] = x * x + w * w - y * y - z * z;
    m.rows[0][1] = 2.0f * (x * y + z * w);
    m.rows[0][2] = 2.0f * (x * z - y * w);
    m.rows[0][3] = 0.0f;
    m.rows[1][0] = 2.0f * (x * y - z * w);
    m.rows[1][1] = y * y + w * w - x * x - z * z;
    m.rows[1][2] = 2.0f * (y * z + x * w);
    m.rows[1][3] = 0.0f;
    m.rows[2][0] = 2.0f * (x * z + y * w);
    m.rows[2][1] = 2.0f * (y * z - x * w);
    m.rows[2][2] = z * z + w * w - x * x - y * y;
    m.rows[2][3] = 0.0f;
    m.rows[3][0] = r.position[0];
    m.rows[3][1] = r.position[1];
    m.rows[3][2] = r.position[2];
    m.rows[3][3] = 1.0f;
}

void Update(Sink& sink)
{
    Table& t = table();
    sink.SetCount(t.activeCount);
    int32_t n = 0;
    for (size_t i = 0; i < t.records.size() && n < t.activeCount; ++i) {
        const AudioListener& r = t.records[i];
        if (!r.active)
            continue;
        TavMatrix m;
        BuildTransform(r, &m);
        sink.SetAttributes(n, m, r.velocity);
        ++n;
    }
}

void Update()
{
    class SoundSystem final : public Sink {
    public:
        void SetCount(int32_t count) override { TavSound::Set3DNumListeners(count); }
        void SetAttributes(int32_t index, const TavMatrix& transform, const float* velocity) override
        {
            TavSound::Set3DListenerAttributes(index, transform, velocity);
        }
    } sink;
    Update(sink);
}

} // namespace AudioListeners
