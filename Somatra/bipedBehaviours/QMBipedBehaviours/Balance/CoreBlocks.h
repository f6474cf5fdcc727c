#pragma once

// The blocks of the body sections' two distribution points: RotateCore
// hands on rotation requests, PositionCore translation requests. Each takes
// the section's request from its limbs (inputs) and the spine's (feedback
// inputs) and publishes three copies: the spine's as it came, and the limbs'
// twice, weighted for the limbs and for the spine by the section's support
// amounts.

#include "QMBipedBehaviours/Network/BlockFlags.h"
#include "QMBipedBehaviours/Network/ValueTypes.h"

#include <type_traits>

namespace QMBipedBehaviours {

struct alignas(16) RotateCoreInputs
{
    RotationRequest rotationRequest;
    float rotationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RotateCoreInputs>(bytes); }
};

struct alignas(16) RotateCoreFeedbackInputs
{
    RotationRequest spineRotationRequest;
    float spineRotationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RotateCoreFeedbackInputs>(bytes); }
};

struct alignas(16) RotateCoreOutputs
{
    RotationRequest rotationRequest; // the spine's, as it came
    RotationRequest rotationRequestForLimbs;
    RotationRequest rotationRequestForSpine;
    float rotationRequestImportance = 0.0f;
    float rotationRequestForLimbsImportance = 0.0f;
    float rotationRequestForSpineImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RotateCoreOutputs>(bytes); }
};

struct alignas(16) RotateCoreFeedbackOutputs
{
    RotationRequest rotationRequest;
    float rotationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<RotateCoreFeedbackOutputs>(bytes); }
};

struct alignas(16) PositionCoreInputs
{
    TranslationRequest translationRequest;
    float translationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<PositionCoreInputs>(bytes); }
};

struct alignas(16) PositionCoreFeedbackInputs
{
    TranslationRequest spineTranslationRequest;
    float spineTranslationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<PositionCoreFeedbackInputs>(bytes); }
};

struct alignas(16) PositionCoreOutputs
{
    TranslationRequest translationRequest; // the spine's, as it came
    TranslationRequest translationRequestForLimbs;
    TranslationRequest translationRequestForSpine;
    float translationRequestImportance = 0.0f;
    float translationRequestForLimbsImportance = 0.0f;
    float translationRequestForSpineImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<PositionCoreOutputs>(bytes); }
};

struct alignas(16) PositionCoreFeedbackOutputs
{
    TranslationRequest translationRequest;
    float translationRequestImportance = 0.0f;

    template <class F>
    static void forEachFlag(size_t, F&&)
    {
    }
    static bool validStateBytes(const uint8_t* bytes) { return flagBytesOk<PositionCoreFeedbackOutputs>(bytes); }
};

static_assert(sizeof(RotateCoreInputs) == 64 && sizeof(RotateCoreOutputs) == 160, "stored layout");
static_assert(sizeof(PositionCoreInputs) == 64 && sizeof(PositionCoreOutputs) == 160, "stored layout");

// The section's two support amounts, a for the limbs and b for the spine
// (each 0 to 1), which weight the two copies of the limbs' request.
struct CoreDistribution
{
    float limbSupportAmount = 0.0f;
    float spineSupportAmount = 0.0f;
};

// The update: the spine's request unweighted in the first output; the
// limbs' request for the limbs with importance x max(a, 1 - b) and for the
// spine with importance x max(b, 1 - a).
void updateRotateCore(const RotateCoreInputs& inputs, const RotateCoreFeedbackInputs& feedbackInputs,
                      const CoreDistribution& distribution, RotateCoreOutputs& outputs);
void updatePositionCore(const PositionCoreInputs& inputs, const PositionCoreFeedbackInputs& feedbackInputs,
                        const CoreDistribution& distribution, PositionCoreOutputs& outputs);
// The feedback: the spine's request passed on.
void feedbackRotateCore(const RotateCoreFeedbackInputs& feedbackInputs, RotateCoreFeedbackOutputs& feedbackOutputs);
void feedbackPositionCore(const PositionCoreFeedbackInputs& feedbackInputs,
                          PositionCoreFeedbackOutputs& feedbackOutputs);

} // namespace QMBipedBehaviours
