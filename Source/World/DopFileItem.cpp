/*
 * Converts one placed object between its JSON element and a checked record in memory, in both
 * directions. Read fills the record and gives up at the first required key or number it cannot
 * use. GetMatrix turns an accepted pose into a matrix, and WriteHead followed by WriteGroupId puts
 * the same keys back through a dictionary. The object's own position is scaled between centimetres
 * and metres on the way, while actor positions pass through unscaled. Rotations are kept as read
 * and normalised only when a matrix is built.
 */
#include "DopFileItem.h"

#include "TavDictionary.h"
#include "TavJSON.h"

#include <cmath>

namespace {

bool Finite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// False when the key has no array and also when the array does not yield `count` floats. The
// caller decides what that means: a missing pose rejects the element, a missing velocity becomes
// zero.
bool ReadFloats(const TavJSONValue* object, const char* key, float* out, int count)
{
    const TavJSONValue* array = nullptr;
    return TavJSON::GetArrayByName(object, &array, key) && TavJSON::ValueGetFloatArray(array, out, count);
}

// The result is false in every case, so Read can report and leave in one statement. The name is
// added in brackets only when it is known, as in "Couldn't find POSITION for actor! (Crate)".
bool Fail(TavStringT* message, const char* text, const TavStringT& name)
{
    if (message) {
        message->AssignCString(text);
        if (!name.IsEmpty()) {
            message->AppendCString(" (");
            message->AppendString(name);
            message->AppendCString(")");
        }
    }
    return false;
}

// A rotation the physics can turn into a pose: finite and not all zero.
bool UsableRotation(const float q[4])
{
    // The length need not be 1, because GetMatrix normalises: (0, 0, 0, 2) passes and becomes (0,
    // 0, 0, 1). All zeros has no length to divide by.
    return Finite(q, 4) && (q[0] != 0.0f || q[1] != 0.0f || q[2] != 0.0f || q[3] != 0.0f);
}

void AddFloats(TavDictionary& dictionary, TavDictionaryEntry* parent, const char* key, const float* values, int count)
{
    // Array elements have no key of their own, hence the null name below.
    TavDictionaryEntry* array = dictionary.AddArray(parent, key);
    for (int i = 0; i < count; ++i)
        dictionary.AddFloat(array, nullptr, values[i]);
}

} // namespace

bool DopFileItem::Read(const TavJSONValue* element, DopFileItem& out, TavStringT* outMessage)
{
    // A reused record must start empty: the physics list below is only appended to, so actors of
    // an earlier element would otherwise stay in it.
    out = DopFileItem();
    if (!TavJSON::GetStringByName(element, &out.name, "Name"))
        return Fail(outMessage, "Couldn't find NAME in DOP entity!", out.name);
    if (!ReadFloats(element, "Rotation", out.rotation, 4))
        return Fail(outMessage, "Couldn't find ORIENTATION in DOP entity!", out.name);
    float centimetres[3];
    if (!ReadFloats(element, "Position", centimetres, 3))
        return Fail(outMessage, "Couldn't find POSITION in DOP entity!", out.name);
    // 250 in the file becomes 2.5 here; WriteHead multiplies by 100 to go back.
    for (int i = 0; i < 3; ++i)
        out.position[i] = centimetres[i] * 0.01f;
    if (!Finite(out.position, 3) || !UsableRotation(out.rotation))
        return Fail(outMessage, "DOP entity has a position or rotation that is not a pose; skipped", out.name);
    // Optional, so a missing key only leaves hasGroupId false and the element still loads.
    out.hasGroupId = TavJSON::GetIntByName(element, &out.groupId, "GroupID") != 0;

    const TavJSONValue* physics = nullptr;
    if (TavJSON::GetArrayByName(element, &physics, "Physics")) {
        for (size_t i = 0; i < physics->count; ++i) {
            const TavJSONValue* entry = physics->values[i];
            DopFileActorState state;
            // The result is ignored on purpose of the format: an actor without a name is accepted
            // with an empty one.
            TavJSON::GetStringByName(entry, &state.actor, "Actor");
            if (!ReadFloats(entry, "Rotation", state.rotation, 4))
                return Fail(outMessage, "Couldn't find ORIENTATION for actor!", out.name);
            if (!ReadFloats(entry, "Position", state.position, 3))
                return Fail(outMessage, "Couldn't find POSITION for actor!", out.name);
            // No stored velocity means the actor starts at rest. All three components are set, so
            // nothing from a partly read array can remain.
            if (!ReadFloats(entry, "LinearVel", state.linearVelocity, 3))
                state.linearVelocity[0] = state.linearVelocity[1] = state.linearVelocity[2] = 0.0f;
            if (!ReadFloats(entry, "AngularVel", state.angularVelocity, 3))
                state.angularVelocity[0] = state.angularVelocity[1] = state.angularVelocity[2] = 0.0f;
            // One unusable actor rejects the whole object, not just that actor.
            if (!Finite(state.position, 3) || !UsableRotation(state.rotation) || !Finite(state.linearVelocity, 3) ||
                !Finite(state.angularVelocity, 3))
                return Fail(outMessage, "DOP entity has an actor pose or velocity that is not usable; skipped",
                            out.name);
            out.physics.push_back(state);
        }
    }
    return true;
}

PhysicsMatrix DopFileItem::GetMatrix(const PhysicsMatrix* transform) const
{
    // The quaternion is normalised here because Read accepts other lengths, which would otherwise
    // bring scale into the matrix.
    PhysicsMatrix m = PhysicsMatrix::FromTransform(platform::physics::Transform(
        platform::physics::Vec3{position[0], position[1], position[2]},
        platform::physics::Quat(rotation[0], rotation[1], rotation[2], rotation[3]).normalized()));
    if (!transform)
        return m;
    PhysicsMatrix composed;
    // Computes m times transform, which with row vectors applies the object's own placement first.
    // Swapping the factors would change the result as soon as either one rotates.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m.m[r][k] * transform->m[k][c];
            composed.m[r][c] = sum;
        }
    return composed;
}

TavDictionaryEntry* DopFileItem::WriteHead(TavDictionary& dictionary, TavDictionaryEntry* items, bool withPhysics) const
{
    TavDictionaryEntry* element = dictionary.AddObject(items, nullptr);
    dictionary.AddString(element, "Name", name);
    const float centimetres[3] = {position[0] * 100.0f, position[1] * 100.0f, position[2] * 100.0f};
    AddFloats(dictionary, element, "Position", centimetres, 3);
    AddFloats(dictionary, element, "Rotation", rotation, 4);
    // With no actors this still writes an empty "Physics" array, which Read takes as an object
    // without saved actors.
    if (withPhysics) {
        TavDictionaryEntry* actors = dictionary.AddArray(element, "Physics");
        for (const DopFileActorState& state : physics) {
            TavDictionaryEntry* entry = dictionary.AddObject(actors, nullptr);
            dictionary.AddString(entry, "Actor", state.actor);
            AddFloats(dictionary, entry, "Position", state.position, 3);
            AddFloats(dictionary, entry, "Rotation", state.rotation, 4);
            AddFloats(dictionary, entry, "LinearVel", state.linearVelocity, 3);
            AddFloats(dictionary, entry, "AngularVel", state.angularVelocity, 3);
        }
    }
    return element;
}

// Does not look at hasGroupId: the call itself decides that the key is written.
void DopFileItem::WriteGroupId(TavDictionary& dictionary, TavDictionaryEntry* element) const
{
    dictionary.AddInt(element, "GroupID", groupId);
}
