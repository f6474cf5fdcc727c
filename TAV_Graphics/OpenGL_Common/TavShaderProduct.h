#pragma once

// What a technique definition becomes for a define set: compiled stages
// (one GL shader per distinct preprocessed text) and linked programs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TavProgramAttributeMapping;
struct TavShaderStage;
struct TavShaderTechniqueDefinition;

// A shared name and value; equal pairs (both compared without regard to
// case) are one object, spelt as their first creator spelt them.
struct TavShaderKeyValuePair {
    std::string name;
    std::string value;
};

// A define set: pairs in insertion order, a replaced name moving to the end.
class TavShaderKeyValueArray {
public:
    void Initialise() { m_pairs.clear(); }
    // Drops any pair of that name (case ignored) and appends (name, value).
    void AddKeyValuePair(const char* name, const char* value);
    void Append(const TavShaderKeyValueArray& other);
    void Copy(const TavShaderKeyValueArray& other);
    // Same pairs in any order; an empty set equals an empty or absent one.
    bool Equals(const TavShaderKeyValueArray* other) const;
    void Free() { m_pairs.clear(); }

    size_t Count() const { return m_pairs.size(); }
    const TavShaderKeyValuePair& Pair(size_t index) const { return *m_pairs[index]; }
    // Shared pairs alive in the process (tests).
    static size_t GetSharedPairCount();

private:
    std::vector<std::shared_ptr<const TavShaderKeyValuePair>> m_pairs;
};

struct TavShaderProduct {
    // Compiled when a program first needs it (a program made from its cached
    // binary needs none); 0 until then and when the compile failed (the
    // product stays and is never retried).
    uint32_t shader = 0;
    bool compiled = false;
    // The text compiled: the device's prelude, the define lines, the code.
    std::string source;
    uint8_t digest[16] = {};
    std::vector<TavShaderKeyValueArray> defineSets;
    TavShaderStage* stage = nullptr;
};

struct TavShaderTechniqueProduct {
    // 0 when linking failed.
    uint32_t program = 0;
    const TavProgramAttributeMapping* mapping = nullptr;
    TavShaderTechniqueDefinition* definition = nullptr;
    TavShaderProduct* vertex = nullptr;
    TavShaderProduct* pixel = nullptr;
};
