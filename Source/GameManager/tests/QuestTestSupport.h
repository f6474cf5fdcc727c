/*
 * Turns game events into comparable text and builds quests whose requirements a test drives by
 * hand. Events arrive through Hear, which appends them to the one list behind Heard; CountHeard
 * and HeardIds only read that list, so a test has to clear it before it counts. MakeValueQuest
 * parses two JSON texts, builds the quest on the first and its ValueComponent objects on the
 * second, and returns both documents to the caller along with raw pointers to the components.
 */
#pragma once

// Small helpers the quest tests share: JSON text into a dictionary, a
// listener that keeps every game event with its values as text, and quests
// of requirements whose values the test sets.

#include "GameEvents.h"
#include "PlayerSource.h"
#include "Routines/PlayerRoutines.h"
#include "ProfileManager.h"
#include "Quests/Component/QuestComponent.h"
#include "Quests/Quest.h"
#include "TavDictionary.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace questtest {

// Text that fails to load gives null, not an empty document.
inline std::unique_ptr<TavDictionary> Parse(const std::string& json)
{
    auto document = std::make_unique<TavDictionary>();
    if (!document->LoadFromString(json.c_str(), json.size(), nullptr))
        return nullptr;
    return document;
}

struct HeardEvent {
    int32_t id;
    std::vector<std::string> values; // each value as text
};

// A local static of an inline function is one object for the whole program, so the listener and
// the tests see the same list whichever source file calls this.
inline std::vector<HeardEvent>& Heard()
{
    static std::vector<HeardEvent> events;
    return events;
}

// The prefix keeps the type in the text: an int 1 is "i:1" and a float 1 is "f:1". A null pointer
// or a value of another type fails each cast and gives "?".
inline std::string ValueText(const GameEventValue* v)
{
    if (auto* s = dynamic_cast<const GameEventString*>(v))
        return std::string("s:") + s->value.CStr();
    if (auto* i = dynamic_cast<const GameEventInt*>(v))
        return "i:" + std::to_string(i->value);
    if (auto* b = dynamic_cast<const GameEventBool*>(v))
        return b->value ? "b:true" : "b:false";
    if (auto* f = dynamic_cast<const GameEventFloat*>(v)) {
        // %g prints at most six significant digits, which hides float rounding: 0.45f widens to
        // about 0.44999999 and still prints as "f:0.45".
        char text[32];
        std::snprintf(text, sizeof text, "f:%g", static_cast<double>(f->value));
        return text;
    }
    return "?";
}

// Values become text during the call, so the list keeps no pointer into the sender's arguments.
inline void Hear(int32_t id, GameEventValue* const* values, int32_t count)
{
    HeardEvent e{id, {}};
    for (int32_t i = 0; i < count; ++i)
        e.values.push_back(ValueText(values[i]));
    Heard().push_back(e);
}

inline size_t CountHeard(int32_t id)
{
    size_t n = 0;
    for (const HeardEvent& e : Heard())
        n += e.id == id ? 1 : 0;
    return n;
}

inline std::vector<int32_t> HeardIds()
{
    std::vector<int32_t> ids;
    for (const HeardEvent& e : Heard())
        ids.push_back(e.id);
    return ids;
}

// A requirement whose value, target, progress display and state answers the
// test sets.
class ValueComponent : public QuestComponent {
public:
    explicit ValueComponent(const TavDictionaryEntry* json) { ReadCommonData(m_data, json); }
    const QuestComponentData* GetData() const override { return &m_data; }
    // Neither state method touches its entry; the flags let a test make a single requirement fail.
    bool LoadState(const TavDictionaryEntry*) override { return loads; }
    bool SaveState(TavDictionaryEntry*) override { return saves; }
    const char* GetRequirementType() const override { return "value"; }
    bool HasProgressDisplay() const override { return progressDisplay; }
    // Compares with 1, not with target, so changing target alone never completes the component.
    bool IsComplete() const override { return value >= 1.0f; }
    void Activate(bool) override {}
    float GetTargetValue() const override { return target; }
    float GetCurrentValue() const override { return value; }

    float value = 0.0f;
    float target = 1.0f;
    bool progressDisplay = false;
    bool saves = true;
    bool loads = true;

private:
    QuestComponentData m_data;
};

// A quest of that id with one value requirement per object of the JSON
// array, links resolved; the documents it reads stay in the caller's holders.
inline std::unique_ptr<Quest> MakeValueQuest(const char* id, const std::string& components, bool progressDisplay,
                                             std::unique_ptr<TavDictionary>* document,
                                             std::unique_ptr<TavDictionary>* componentsDocument,
                                             std::vector<ValueComponent*>& out)
{
    *document = Parse(std::string(R"({"id":")") + id + "\"}");
    // The record holds only an id, so the requirements come solely from the adoption loop below.
    auto quest = std::make_unique<Quest>((*document)->GetRoot(), (*document)->GetRoot(), ProfileManager::Source(),
                                         PlayerSource::None(), PlayerRoutines::None());
    *componentsDocument = Parse(R"({"c":)" + components + "}");
    const TavDictionaryEntry* array = TavDictionaryEntry::GetEntry((*componentsDocument)->GetRoot(), "c", 1);
    for (auto* e = TavDictionaryEntry::GetEntryByIndex(array, 0); e; e = TavDictionaryEntry::GetNext(e)) {
        // The quest and out get the same pointer, so a value the test sets is the one the quest
        // reads.
        auto* c = new ValueComponent(e);
        c->progressDisplay = progressDisplay;
        quest->AdoptRequirement(c);
        out.push_back(c);
    }
    // A second loop, run once all components are adopted, so that a link may name one that stands
    // later in the array.
    for (QuestComponent* c : quest->GetRequirements())
        c->ResolveLinks(quest.get());
    return quest;
}

} // namespace questtest
