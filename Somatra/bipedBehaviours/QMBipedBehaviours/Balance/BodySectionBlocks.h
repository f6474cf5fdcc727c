#pragma once

// The blocks of the two body sections (upper and lower body) and of their
// brace choosers. A section gathers what its limbs, the head (upper body) and
// the spine ask of it and publish about it; its rotate and position cores
// share the requests between limbs and spine; the chooser picks which of its
// two limbs brace.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Balance/BraceState.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace QMBipedBehaviours {

// A frame of the section with a flag saying it holds one.
struct alignas(16) BodySectionFrame
{
    QMP::Matrix34 transform;
    bool valid = false;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        f(base + offsetof(BodySectionFrame, valid));
    }
};
static_assert(sizeof(BodySectionFrame) == 80);

// Only the upper body's are fed: the grab's body turn and pull.
struct alignas(16) BodySectionInputs
{
    RotationRequest rotationRequest;
    TranslationRequest translationRequest;
    float rotationRequestImportance = 0.0f;
    float translationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodySectionInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodySectionInputs> && std::is_standard_layout_v<BodySectionInputs>);
static_assert(sizeof(BodySectionInputs) == 112, "stored layout");

struct alignas(16) BodySectionFeedbackInputs
{
    BodySectionFrame sectionFrame;                // nothing feeds it: stays cleared
    RotationRequest limbRotationRequest;          // mean of the limbs' (and head's) requests
    RotationRequest spineRotationRequest;         // the spine's, for this section
    TranslationRequest limbTranslationRequest;    // upper body only
    TranslationRequest spineTranslationRequest;
    BraceState braceStates[2];                    // the section's two limbs
    QMP::Vector3 braceEndCentre;                  // mean of the two limbs' brace end positions
    QMP::Vector3 sharedSpinDirection;             // unit mean of the limbs' spin directions; (1, 0, 0) for none
    float limbSupportAmount = 0.0f;               // 0..1
    float spineSupportAmount = 0.0f;              // 0..1
    bool inContact = false;                       // a limb, the head (upper) or the spine touches something
    float sectionFrameImportance = 0.0f;
    float limbRotationRequestImportance = 0.0f;
    float spineRotationRequestImportance = 0.0f;
    float limbTranslationRequestImportance = 0.0f;
    float spineTranslationRequestImportance = 0.0f;
    float braceStatesImportance[2] = {};
    float braceEndCentreImportance = 0.0f;
    float sharedSpinDirectionImportance = 0.0f;
    float limbSupportAmountImportance = 0.0f;
    float spineSupportAmountImportance = 0.0f;
    float inContactImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<BodySectionFrame>(base + offsetof(BodySectionFeedbackInputs, sectionFrame), f);
        f(base + offsetof(BodySectionFeedbackInputs, inContact));
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodySectionFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodySectionFeedbackInputs>
              && std::is_standard_layout_v<BodySectionFeedbackInputs>);
static_assert(sizeof(BodySectionFeedbackInputs) == 432, "stored layout");

// Read by the head (upper body).
struct alignas(16) BodySectionFeedbackOutputs
{
    float supportAmount = 0.0f; // 0..1, the larger of the limbs' and the spine's
    float supportAmountImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodySectionFeedbackOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodySectionFeedbackOutputs>
              && std::is_standard_layout_v<BodySectionFeedbackOutputs>);
static_assert(sizeof(BodySectionFeedbackOutputs) == 16, "stored layout");

struct alignas(16) BodySectionOutputs
{
    RotationRequest rotationRequest;           // for the section's limbs
    RotationRequest spineRotationRequest;      // the spine's chest (upper) or pelvis (lower) request
    TranslationRequest translationRequest;     // for the arms' support (upper body)
    TranslationRequest spineTranslationRequest;
    RotationRequest combinedRotationRequest;   // the rotate core's two requests averaged
    QMP::Vector3 upDirection;                  // the grab's up (lower body)
    float rotationRequestImportance = 0.0f;
    float spineRotationRequestImportance = 0.0f;
    float translationRequestImportance = 0.0f;
    float spineTranslationRequestImportance = 0.0f;
    float combinedRotationRequestImportance = 0.0f;
    float upDirectionImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BodySectionOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BodySectionOutputs> && std::is_standard_layout_v<BodySectionOutputs>);
static_assert(sizeof(BodySectionOutputs) == 288, "stored layout");

struct alignas(16) BraceChooserFeedbackInputs
{
    BraceState braceStates[2];
    float braceStatesImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BraceChooserFeedbackInputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BraceChooserFeedbackInputs>
              && std::is_standard_layout_v<BraceChooserFeedbackInputs>);
static_assert(sizeof(BraceChooserFeedbackInputs) == 80, "stored layout");

// Element j belongs to the section's limb j (arms[j] or legs[j]).
struct alignas(16) BraceChooserOutputs
{
    bool braceSelected[2] = {};
    float braceSelectedImportance[2] = {};

    template <class F>
    static void forEachFlag(size_t base, F&& f)
    {
        forEachFlagOf<decltype(braceSelected)>(base + offsetof(BraceChooserOutputs, braceSelected), f);
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<BraceChooserOutputs>(bytes); }
};
static_assert(std::is_trivially_copyable_v<BraceChooserOutputs> && std::is_standard_layout_v<BraceChooserOutputs>);
static_assert(sizeof(BraceChooserOutputs) == 16, "stored layout");

} // namespace QMBipedBehaviours
