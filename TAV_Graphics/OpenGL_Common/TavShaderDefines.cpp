/*
 * Keeps sets of shader defines as name and value pairs drawn from one process-wide pool. A set
 * holds shared pointers while the pool holds weak ones, so a pair dies with the last set using it.
 * Because equal text, ignoring case, yields the same object, two sets can be compared by pointer
 * alone.
 */
#include "TavShaderProduct.h"

#include <strings.h>

namespace {

bool SameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Every pair alive in the process; a pair is shared by every set holding
// the same name and value.
std::vector<std::weak_ptr<const TavShaderKeyValuePair>>& SharedPairs()
{
    static std::vector<std::weak_ptr<const TavShaderKeyValuePair>> s_pairs;
    return s_pairs;
}

std::shared_ptr<const TavShaderKeyValuePair> SharedPair(const char* name, const char* value)
{
    auto& pairs = SharedPairs();
    const std::string wantedName(name ? name : ""), wantedValue(value ? value : "");
    for (size_t i = 0; i < pairs.size();) {
        std::shared_ptr<const TavShaderKeyValuePair> pair = pairs[i].lock();
        if (!pair) {
            // The last entry fills the gap and i stays put, so the moved entry is tested next; the
            // pool's order is not kept.
            pairs[i] = pairs.back();
            pairs.pop_back();
            continue;
        }
        if (SameText(pair->name, wantedName) && SameText(pair->value, wantedValue))
            return pair;
        ++i;
    }
    auto pair = std::make_shared<const TavShaderKeyValuePair>(TavShaderKeyValuePair{wantedName, wantedValue});
    pairs.push_back(pair);
    return pair;
}

} // namespace

void TavShaderKeyValueArray::AddKeyValuePair(const char* name, const char* value)
{
    const std::string wanted(name ? name : "");
    // Removing the old entry first keeps one pair per name: adding FOO=1 and then foo=2 leaves
    // just the second.
    for (size_t i = 0; i < m_pairs.size();) {
        if (SameText(m_pairs[i]->name, wanted))
            m_pairs.erase(m_pairs.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    m_pairs.push_back(SharedPair(name, value));
}

void TavShaderKeyValueArray::Append(const TavShaderKeyValueArray& other)
{
    if (&other == this)
        return;
    for (const auto& pair : other.m_pairs)
        AddKeyValuePair(pair->name.c_str(), pair->value.c_str());
}

void TavShaderKeyValueArray::Copy(const TavShaderKeyValueArray& other)
{
    if (&other == this)
        return;
    m_pairs.clear();
    Append(other);
}

bool TavShaderKeyValueArray::Equals(const TavShaderKeyValueArray* other) const
{
    const size_t otherCount = other ? other->m_pairs.size() : 0;
    if (otherCount != m_pairs.size())
        return false;
    // Names are unique within a set and the counts are equal here, so finding each pair in the
    // other set proves equality in any order. A null set counts as empty.
    for (const auto& pair : m_pairs) {
        bool found = false;
        for (const auto& candidate : other->m_pairs)
            found = found || candidate == pair;
        if (!found)
            return false;
    }
    return true;
}

size_t TavShaderKeyValueArray::GetSharedPairCount()
{
    size_t count = 0;
    for (const auto& pair : SharedPairs())
        count += pair.expired() ? 0 : 1;
    return count;
}
