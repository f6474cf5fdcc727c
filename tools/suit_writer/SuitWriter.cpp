/*
 * Turns a biped's joints and a JSON description of materials, pieces and suits into one compressed
 * model file per suit. Run reads both texts, ReadDescription checks the description, and BuildSuit
 * lays the pieces' geometry over the biped's bind pose. The models are serialised and deflated in
 * memory, and writing starts once all suits have been built. While a description is read, errors
 * stay in the JsonIn reader, whose ok() guards the later steps; elsewhere a failure returns at
 * once with a reason text.
 */
#include "SuitWriter.h"

#include "BipedDescription.h"
#include "JsonIn.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace suitwriter {

namespace {

using KinetraTools::JsonIn;
using KinetraTools::CharacterMath::Quat;
using KinetraTools::CharacterMath::Vec3;

constexpr float kPi = 3.14159265f;
// Vertices around one tube ring, and segments around an ellipsoid. The index arithmetic in both
// uses it as the row stride.
constexpr int32_t kSides = 10;

// NaN and infinity fail the first test, zero and negatives the second. Ellipsoid divides by the
// scales checked here, so zero must not get through.
bool PositiveFinite(float v)
{
    return std::isfinite(v) && v > 0.0f;
}

// A suit's name becomes its file name in Run, so path separators are refused: "red_suit-2" passes,
// while "a/b", "" and ".." do not.
bool PlainFileName(const std::string& name)
{
    if (name.empty() || name.size() > 128 || name == "." || name == "..")
        return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            return false;
    return true;
}

// Appends the pieces in `list` to `out`, for the shared list and for a suit's own. `materials`
// must already be complete, since each piece's material is looked up in it. Errors are left in the
// reader for the caller to check.
void ReadPieces(JsonIn& in, const JsonIn::Value& list, std::vector<Piece>& out, const std::vector<Material>& materials)
{
    const size_t count = list.size();
    if (!in.ok())
        return;
    // Refused before any piece is read, so an overlong list costs no work.
    if (count > kMaxPieces) {
        in.fail(list.path(), "more than " + std::to_string(kMaxPieces) + " pieces");
        return;
    }
    for (size_t i = 0; i < count && in.ok(); ++i) {
        JsonIn::Value value = list.at(i);
        JsonIn::Object o = value.object();
        if (!in.ok())
            return;
        Piece piece;
        const std::string shape = o["shape"].string();
        if (shape == "capsule")
            piece.shape = Shape::Capsule;
        else if (shape == "sphere")
            piece.shape = Shape::Sphere;
        else if (shape == "band")
            piece.shape = Shape::Band;
        else if (in.ok())
            in.fail(value.path() + ".shape", "not capsule, sphere or band");
        piece.joint = o["joint"].string();
        // Only a capsule runs to a second joint; for the other shapes `to` keeps its default.
        if (piece.shape == Shape::Capsule)
            piece.to = o["to"].string();
        if (o.has("offset")) {
            // The size test in the loop covers a failed read, which may give fewer than three
            // numbers.
            const std::vector<float> offset = o["offset"].floats(3);
            for (size_t k = 0; k < offset.size() && k < 3; ++k)
                piece.offset[k] = offset[k];
        }
        piece.radius = o["radius"].f32();
        // The ok() test keeps an earlier error from being replaced by one that merely follows from
        // it.
        if (in.ok() && !PositiveFinite(piece.radius))
            in.fail(value.path() + ".radius", "not above 0");
        if (piece.shape == Shape::Band) {
            piece.height = o["height"].f32();
            if (in.ok() && !PositiveFinite(piece.height))
                in.fail(value.path() + ".height", "not above 0");
        }
        // Only spheres take a scale. Each axis must be above 0 because the normals are divided by
        // it.
        if (piece.shape == Shape::Sphere && o.has("scale")) {
            const std::vector<float> scale = o["scale"].floats(3);
            for (size_t k = 0; k < scale.size() && k < 3; ++k) {
                piece.scale[k] = scale[k];
                if (in.ok() && !PositiveFinite(scale[k]))
                    in.fail(value.path() + ".scale", "not above 0");
            }
        }
        piece.material = o["material"].string();
        bool known = false;
        // BuildSuit looks the material up with a map's operator[], which would quietly give an
        // unknown name index 0. This check rules that out.
        for (const Material& m : materials)
            known = known || m.name == piece.material;
        if (in.ok() && !known)
            in.fail(value.path() + ".material", "\"" + piece.material + "\" is not among the materials");
        o.done();
        // A piece that failed a check is appended too, but the loop then ends and ReadDescription
        // discards the whole result.
        out.push_back(piece);
    }
}

// Reads the extra joints in file order, which matters later: BuildSuit lets a joint hang only from
// the biped or from a face joint before it.
void ReadFaceJoints(JsonIn& in, const JsonIn::Value& list, std::vector<FaceJoint>& out)
{
    const size_t count = list.size();
    if (in.ok() && count > kMaxFaceJoints)
        in.fail(list.path(), "more than " + std::to_string(kMaxFaceJoints) + " face joints");
    for (size_t i = 0; i < count && in.ok(); ++i) {
        JsonIn::Value value = list.at(i);
        JsonIn::Object o = value.object();
        FaceJoint joint;
        joint.name = o["name"].string();
        if (in.ok() && (joint.name.empty() || joint.name.size() > 64))
            in.fail(value.path() + ".name", "empty or longer than 64 characters");
        // Joints are found by name, so a second one with the same name could not be reached.
        for (const FaceJoint& other : out)
            if (in.ok() && other.name == joint.name)
                in.fail(value.path() + ".name", "\"" + joint.name + "\" twice");
        // Not checked against any joint here, because the biped isn't known yet; BuildSuit does
        // that.
        joint.parent = o["parent"].string();
        if (o.has("offset")) {
            const std::vector<float> offset = o["offset"].floats(3);
            for (size_t k = 0; k < offset.size() && k < 3; ++k) {
                joint.offset[k] = offset[k];
                if (in.ok() && !std::isfinite(offset[k]))
                    in.fail(value.path() + ".offset", "not finite");
            }
        }
        if (o.has("scale")) {
            const std::vector<float> scale = o["scale"].floats(3);
            for (size_t k = 0; k < scale.size() && k < 3; ++k) {
                joint.scale[k] = scale[k];
                if (in.ok() && !PositiveFinite(scale[k]))
                    in.fail(value.path() + ".scale", "not above 0");
            }
        }
        o.done();
        out.push_back(joint);
    }
}

// The joints' bind transforms in the character's frame.
struct Bind {
    // Both arrays are indexed like the finished skeleton: the biped's joints first, then the face
    // joints in their order.
    std::vector<Vec3> positions;
    std::vector<Quat> rotations;
};

// Adds the offset along the character's axes; the joint's own rotation plays no part.
Vec3 Add(Vec3 a, const float b[3])
{
    return {a.x + b[0], a.y + b[1], a.z + b[2]};
}

// Collects one mesh while pieces are added. Vertices name a joint by its position in the palette,
// and mesh.bones turns that position back into a skeleton joint.
struct MeshBuilder {
    tavmodel::Mesh mesh;
    std::map<int32_t, int32_t> palette; // joint -> palette position
    std::map<std::string, size_t> materialIndex;

    // Gives a joint the next free palette position on first use and the same one afterwards.
    // Joints 7, 3, 7 get 0, 1, 0 and leave bones as {7, 3}. The result is a float because that is
    // what the callers store in a vertex's bone indices.
    float Slot(int32_t joint)
    {
        auto found = palette.find(joint);
        if (found != palette.end())
            return static_cast<float>(found->second);
        const int32_t slot = static_cast<int32_t>(mesh.bones.size());
        palette[joint] = slot;
        mesh.bones.push_back(joint);
        return static_cast<float>(slot);
    }
    // Kept as an index, since references into the materials would not survive the vector growing.
    // All materials are added before the first piece asks for one.
    tavmodel::Material& MaterialOf(const std::string& name) { return mesh.materials[materialIndex[name]]; }
};

// Brings the normal to unit length, so callers may pass one of any length. A zero normal is stored
// unchanged, which avoids dividing by zero.
tavmodel::Vertex MakeVertex(Vec3 position, Vec3 normal, float u, float v)
{
    tavmodel::Vertex vertex;
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (length > 0.0)
        normal = {normal.x / length, normal.y / length, normal.z / length};
    vertex.position[0] = static_cast<float>(position.x);
    vertex.position[1] = static_cast<float>(position.y);
    vertex.position[2] = static_cast<float>(position.z);
    vertex.normal[0] = static_cast<float>(normal.x);
    vertex.normal[1] = static_cast<float>(normal.y);
    vertex.normal[2] = static_cast<float>(normal.z);
    vertex.uv[0][0] = u;
    vertex.uv[0][1] = v;
    return vertex;
}

// Two unit directions across `axis`.
void Across(Vec3 axis, Vec3& outSide, Vec3& outOther)
{
    // The helper must not be parallel to the axis, or the cross product vanishes. For the upright
    // axis (0, 1, 0) X is taken, giving (0, 0, -1) and (-1, 0, 0).
    Vec3 helper = std::fabs(axis.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    outSide = KinetraTools::CharacterMath::normalised(KinetraTools::CharacterMath::cross(axis, helper));
    // Needs no normalising as long as `axis` is a unit vector, because it is perpendicular to
    // outSide.
    outOther = KinetraTools::CharacterMath::cross(axis, outSide);
}

// A tube of rings along `axis` from `start`, closed by a fan at each end.
// ringWeights[i]: the second joint's weight on ring i (0: the first only).
void Tube(tavmodel::Material& m, Vec3 start, Vec3 axis, double length, double radius, const float* ringT,
          const float* secondWeights, int32_t rings, float first, float second)
{
    Vec3 side, other;
    Across(axis, side, other);
    // The material may already hold other pieces' vertices, so the indices below start from here.
    const int32_t base = static_cast<int32_t>(m.vertices.size());
    for (int32_t r = 0; r < rings; ++r) {
        const Vec3 centre = start + axis * (length * ringT[r]);
        for (int32_t s = 0; s < kSides; ++s) {
            const double angle = 2.0 * kPi * s / kSides;
            const Vec3 n = side * std::cos(angle) + other * std::sin(angle);
            tavmodel::Vertex v = MakeVertex(centre + n * radius, n, static_cast<float>(s) / kSides, ringT[r]);
            v.boneIndices[0] = first;
            // The two weights add up to 1. With a second weight of 0 the second influence is left
            // at its default.
            v.boneWeights[0] = 1.0f - secondWeights[r];
            if (secondWeights[r] > 0.0f) {
                v.boneIndices[1] = second;
                v.boneWeights[1] = secondWeights[r];
            }
            m.vertices.push_back(v);
        }
    }
    for (int32_t r = 0; r + 1 < rings; ++r)
        for (int32_t s = 0; s < kSides; ++s) {
            // The modulo closes the ring without a duplicate column. With base 0, ring 0 and s =
            // 9, a0 is 9, a1 wraps to 0, b0 is 19 and b1 is 10.
            const int32_t a0 = base + r * kSides + s, a1 = base + r * kSides + (s + 1) % kSides;
            const int32_t b0 = a0 + kSides, b1 = a1 + kSides;
            for (int32_t i : {a0, a1, b0, a1, b1, b0})
                m.indices.push_back(i);
        }
    // End caps: a centre vertex on each end.
    for (int32_t end = 0; end < 2; ++end) {
        const int32_t ring = end == 0 ? 0 : rings - 1;
        const Vec3 centre = start + axis * (length * ringT[ring]);
        const Vec3 n = end == 0 ? axis * -1.0 : axis;
        // The centre is pushed out by half the radius, so the end is a blunt cone, not a flat
        // disc: a radius of 0.1 moves it by 0.05. Its weights repeat those of the ring it closes,
        // so the two move together.
        tavmodel::Vertex v = MakeVertex(centre + n * (radius * 0.5), n, 0.5f, ringT[ring]);
        v.boneIndices[0] = first;
        v.boneWeights[0] = 1.0f - secondWeights[ring];
        if (secondWeights[ring] > 0.0f) {
            v.boneIndices[1] = second;
            v.boneWeights[1] = secondWeights[ring];
        }
        const int32_t tip = static_cast<int32_t>(m.vertices.size());
        m.vertices.push_back(v);
        for (int32_t s = 0; s < kSides; ++s) {
            // The fan reuses the ring's own vertices, which keep their sideways normals, so
            // shading runs smoothly over the edge.
            const int32_t a = base + ring * kSides + s, b = base + ring * kSides + (s + 1) % kSides;
            // The order is reversed at the start because the ring is seen from the other side
            // there; both fans then face outwards.
            if (end == 0)
                m.indices.insert(m.indices.end(), {tip, b, a});
            else
                m.indices.insert(m.indices.end(), {tip, a, b});
        }
    }
}

// A sphere stretched along the character's axes and bound wholly to one joint. It has 9 rows of 11
// vertices, 99 in all. The last column repeats the first so that u can end at 1 where the first
// column has 0.
void Ellipsoid(tavmodel::Material& m, Vec3 centre, double radius, const float scale[3], float joint)
{
    constexpr int32_t kRings = 8;
    const int32_t base = static_cast<int32_t>(m.vertices.size());
    for (int32_t r = 0; r <= kRings; ++r) {
        const double polar = kPi * r / kRings;
        for (int32_t s = 0; s <= kSides; ++s) {
            const double azimuth = 2.0 * kPi * s / kSides;
            const Vec3 unit{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
            const Vec3 offset{unit.x * radius * scale[0], unit.y * radius * scale[1], unit.z * radius * scale[2]};
            // Divided by the scale, not multiplied: normals of a stretched surface lean the
            // opposite way. MakeVertex brings the result back to unit length.
            const Vec3 normal{unit.x / scale[0], unit.y / scale[1], unit.z / scale[2]};
            tavmodel::Vertex v = MakeVertex(centre + offset, normal, static_cast<float>(s) / kSides,
                                            static_cast<float>(r) / kRings);
            v.boneIndices[0] = joint;
            v.boneWeights[0] = 1.0f;
            m.vertices.push_back(v);
        }
    }
    for (int32_t r = 0; r < kRings; ++r)
        for (int32_t s = 0; s < kSides; ++s) {
            // Rows are kSides + 1 apart because of the repeated column, so no wrap is needed as in
            // Tube. At the poles a row shrinks to a point, and one triangle of each pair there has
            // practically no area.
            const int32_t a0 = base + r * (kSides + 1) + s, a1 = a0 + 1;
            const int32_t b0 = a0 + kSides + 1, b1 = b0 + 1;
            for (int32_t i : {a0, b0, a1, a1, b0, b1})
                m.indices.push_back(i);
        }
}

// Row-vector matrices: rows 0-2 the rotated axes, row 3 the position.
void RotationRows(Quat q, double out[3][3])
{
    // Each row is where the rotation takes one of the character's axes, so a row vector times this
    // matrix turns from the joint's frame into the character's.
    const Vec3 axes[3] = {KinetraTools::CharacterMath::rotate(q, {1, 0, 0}), KinetraTools::CharacterMath::rotate(q, {0, 1, 0}),
                          KinetraTools::CharacterMath::rotate(q, {0, 0, 1})};
    for (int r = 0; r < 3; ++r) {
        out[r][0] = axes[r].x;
        out[r][1] = axes[r].y;
        out[r][2] = axes[r].z;
    }
}

} // namespace

// Checks everything that can be judged without the biped; joint names are left to BuildSuit. `out`
// is emptied first and filled only on success, so a failure leaves no half-read description. The
// message carries the file name and the reader's error.
bool ReadDescription(const std::string& json, const std::string& fileName, Description& out, std::string& outError)
{
    out = Description();
    JsonIn in;
    if (!in.parse(json)) {
        outError = fileName + ": " + in.error();
        return false;
    }
    Description read;
    JsonIn::Object root = in.root().object();
    JsonIn::Value materials = root["materials"];
    const size_t materialCount = materials.size();
    // Materials come first, because the pieces are checked against their names.
    for (size_t i = 0; i < materialCount && in.ok(); ++i) {
        JsonIn::Value value = materials.at(i);
        JsonIn::Object o = value.object();
        Material m;
        m.name = o["name"].string();
        if (in.ok() && (m.name.empty() || m.name.size() > 64))
            in.fail(value.path() + ".name", "empty or longer than 64 characters");
        // Pieces refer to materials by name, so a name may stand for one material only.
        for (const Material& other : read.materials)
            if (in.ok() && other.name == m.name)
                in.fail(value.path() + ".name", "\"" + m.name + "\" twice");
        if (o.has("colour")) {
            const std::vector<float> colour = o["colour"].floats(4);
            for (size_t k = 0; k < colour.size() && k < 4; ++k)
                m.colour[k] = colour[k];
        }
        if (o.has("specular")) {
            const std::vector<float> specular = o["specular"].floats(3);
            for (size_t k = 0; k < specular.size() && k < 3; ++k)
                m.specular[k] = specular[k];
        }
        o.done();
        read.materials.push_back(m);
    }
    if (in.ok() && read.materials.empty())
        in.fail(materials.path(), "no materials");
    // These pieces are shared: BuildSuit puts them in front of each suit's own.
    if (in.ok())
        ReadPieces(in, root["pieces"], read.pieces, read.materials);
    if (in.ok() && root.has("faceJoints"))
        ReadFaceJoints(in, root["faceJoints"], read.faceJoints);
    JsonIn::Value suits = root["suits"];
    const size_t suitCount = in.ok() ? suits.size() : 0;
    if (in.ok() && suitCount == 0)
        in.fail(suits.path(), "no suits");
    for (size_t i = 0; i < suitCount && in.ok(); ++i) {
        JsonIn::Value value = suits.at(i);
        JsonIn::Object o = value.object();
        Suit suit;
        suit.name = o["name"].string();
        if (in.ok() && !PlainFileName(suit.name))
            in.fail(value.path() + ".name", "not a plain file name");
        // Two suits with one name would be written to the same file.
        for (const Suit& other : read.suits)
            if (in.ok() && other.name == suit.name)
                in.fail(value.path() + ".name", "\"" + suit.name + "\" twice");
        if (o.has("pieces"))
            ReadPieces(in, o["pieces"], suit.pieces, read.materials);
        // Either list may be empty, but not both: three shared pieces and none of its own make a
        // valid suit.
        if (in.ok() && read.pieces.size() + suit.pieces.size() == 0)
            in.fail(value.path(), "a suit without pieces");
        o.done();
        read.suits.push_back(suit);
    }
    root.done();
    if (!in.ok()) {
        outError = fileName + ": " + in.error();
        return false;
    }
    out = std::move(read);
    return true;
}

// Builds the mesh and skeleton of one suit from a description that ReadDescription has accepted.
// `out` is assigned at the very end, so a failure leaves it as it was.
bool BuildSuit(const KinetraTools::BipedDescription& biped, const Description& description, size_t suitIndex,
               tavmodel::Model& out, std::string& outError)
{
    if (suitIndex >= description.suits.size()) {
        outError = "no suit " + std::to_string(suitIndex);
        return false;
    }
    const Suit& suit = description.suits[suitIndex];
    Bind bind;
    // Fills one position and one rotation for each biped joint; the face joints are appended
    // below.
    biped.bindWorld(bind.positions, bind.rotations);
    // Face joints follow the biped's: each at its offset from its parent,
    // turned as the character's frame.
    std::vector<int32_t> faceParents;
    // Returns a skeleton index, or -1. faceParents grows as face joints are placed, so during that
    // loop only earlier ones are found, and a parent ends up before its child. With 20 biped
    // joints the second face joint is 21.
    const auto findJoint = [&](const std::string& name) -> int32_t {
        const int32_t found = biped.findJoint(name);
        if (found >= 0)
            return found;
        for (size_t k = 0; k < faceParents.size(); ++k)
            if (description.faceJoints[k].name == name)
                return static_cast<int32_t>(biped.joints.size() + k);
        return -1;
    };
    for (const FaceJoint& face : description.faceJoints) {
        // findJoint tries the biped first, so a face joint with the same name would be hidden
        // behind it.
        if (biped.findJoint(face.name) >= 0) {
            outError = suit.name + ": the face joint \"" + face.name + "\" is a joint of the biped";
            return false;
        }
        const int32_t parent = findJoint(face.parent);
        if (parent < 0) {
            outError = suit.name + ": the face joint \"" + face.name + "\" hangs from \"" + face.parent +
                       "\", which is neither a joint of the biped nor an earlier face joint";
            return false;
        }
        faceParents.push_back(parent);
        // Lands at biped.joints.size() + k, the index findJoint gives for this face joint.
        bind.positions.push_back(Add(bind.positions[static_cast<size_t>(parent)], face.offset));
        // The identity turn: a face joint keeps the character's axes, however its parent is
        // turned.
        bind.rotations.push_back(Quat{0, 0, 0, 1});
    }

    MeshBuilder builder;
    builder.mesh.name = "suit";
    for (const Material& material : description.materials) {
        tavmodel::Material m;
        m.name = material.name;
        for (int k = 0; k < 4; ++k)
            m.diffuse[k] = material.colour[k];
        for (int k = 0; k < 3; ++k)
            m.specular[k] = material.specular[k];
        // Taken before the push, so the size is the index the new material will get.
        builder.materialIndex[material.name] = builder.mesh.materials.size();
        builder.mesh.materials.push_back(m);
    }

    // Shared pieces first, then the suit's own. The pointers stay valid because the description
    // isn't changed here.
    std::vector<const Piece*> pieces;
    for (const Piece& p : description.pieces)
        pieces.push_back(&p);
    for (const Piece& p : suit.pieces)
        pieces.push_back(&p);
    for (const Piece* piece : pieces) {
        const int32_t joint = findJoint(piece->joint);
        if (joint < 0) {
            outError = suit.name + ": the biped has no joint \"" + piece->joint + "\"";
            return false;
        }
        tavmodel::Material& m = builder.MaterialOf(piece->material);
        const Vec3 at = Add(bind.positions[static_cast<size_t>(joint)], piece->offset);
        if (piece->shape == Shape::Capsule) {
            const int32_t to = findJoint(piece->to);
            if (to < 0) {
                outError = suit.name + ": the biped has no joint \"" + piece->to + "\"";
                return false;
            }
            // The same offset moves both ends, so the capsule shifts without changing direction or
            // length.
            const Vec3 end = Add(bind.positions[static_cast<size_t>(to)], piece->offset);
            const Vec3 d = end - at;
            const double length = KinetraTools::CharacterMath::length(d);
            // The axis below is d divided by this length. A capsule from a joint to itself gives 0
            // and would have no direction.
            if (length < 1e-6) {
                outError = suit.name + ": a capsule from \"" + piece->joint + "\" to \"" + piece->to +
                           "\" has no length";
                return false;
            }
            const float ringT[3] = {0.0f, 0.5f, 1.0f};
            // The start and middle follow the first joint alone and the far ring is shared half
            // and half, so the end bends with the joint it reaches.
            const float weights[3] = {0.0f, 0.0f, 0.5f};
            const float first = builder.Slot(joint);
            const float second = builder.Slot(to);
            Tube(m, at, d * (1.0 / length), length, piece->radius, ringT, weights, 3, first, second);
        } else if (piece->shape == Shape::Band) {
            const float ringT[2] = {0.0f, 1.0f};
            const float weights[2] = {0.0f, 0.0f};
            const float slot = builder.Slot(joint);
            // Centres the band on its point: a height of 0.2 at y = 1.0 runs from 0.9 to 1.1.
            // Bands stand upright in the character's frame, whatever the joint's rotation.
            const Vec3 start = at - Vec3{0, piece->height * 0.5, 0};
            // The second weights are all 0, so passing the same slot twice has no effect on the
            // vertices.
            Tube(m, start, Vec3{0, 1, 0}, piece->height, piece->radius, ringT, weights, 2, slot, slot);
        } else {
            Ellipsoid(m, at, piece->radius, piece->scale, builder.Slot(joint));
        }
    }
    // Checked after the pieces are built, because the palette holds just the joints they turned
    // out to use.
    if (builder.mesh.bones.size() > kMaxPaletteJoints) {
        outError = suit.name + ": its pieces follow " + std::to_string(builder.mesh.bones.size()) +
                   " joints, more than the " + std::to_string(kMaxPaletteJoints) + " one palette holds";
        return false;
    }
    // Summed over all materials, as they share one mesh. A capsule adds 3 * 10 + 2 = 32 vertices,
    // a band 22 and a sphere 99.
    size_t vertices = 0;
    for (const tavmodel::Material& m : builder.mesh.materials)
        vertices += m.vertices.size();
    if (vertices > kMaxVertices) {
        outError = suit.name + ": " + std::to_string(vertices) + " vertices, more than the " +
                   std::to_string(kMaxVertices) + " one mesh holds";
        return false;
    }
    // Materials no piece uses are left out.
    std::vector<tavmodel::Material> used;
    // The remaining materials move up, so the builder's material indices no longer hold; no piece
    // may be added from here on.
    for (tavmodel::Material& m : builder.mesh.materials)
        if (!m.vertices.empty())
            used.push_back(std::move(m));
    builder.mesh.materials = std::move(used);

    tavmodel::Model model;
    model.version = "Suit " + suit.name;
    model.meshes.push_back(std::move(builder.mesh));
    tavmodel::Scene scene;
    scene.name = "ENVIRONMENT";
    // The index of the one mesh pushed above.
    scene.mesh = 0;
    // The whole skeleton is written, including joints that no piece follows, so parent indices and
    // mesh.bones can be used as they are.
    for (size_t j = 0; j < bind.positions.size(); ++j) {
        tavmodel::Joint joint;
        Vec3 offset;
        Quat local;
        if (j < biped.joints.size()) {
            const KinetraTools::BipedJoint& b = biped.joints[j];
            joint.name = b.name;
            joint.parent = b.parent;
            offset = b.offset;
            local = b.rotation;
        } else {
            const size_t k = j - biped.joints.size();
            // Already a skeleton index, so it serves for biped and face parents alike.
            const size_t parent = static_cast<size_t>(faceParents[k]);
            joint.name = description.faceJoints[k].name;
            joint.parent = faceParents[k];
            // The parent's frame holds the joint's world offset and turn.
            const Quat inverse = KinetraTools::CharacterMath::conjugate(bind.rotations[parent]);
            // Turns the world offset back by the parent's rotation. With a parent that takes x to
            // y, the world offset (0, 1, 0) becomes (1, 0, 0).
            offset = KinetraTools::CharacterMath::rotate(inverse, bind.positions[j] - bind.positions[parent]);
            // Cancels the parent's turn, so that parent and local together give the joint's bind
            // rotation, the identity.
            local = inverse * bind.rotations[j];
            for (int c = 0; c < 3; ++c)
                joint.scale[c] = description.faceJoints[k].scale[c];
        }
        joint.translation[0] = static_cast<float>(offset.x);
        joint.translation[1] = static_cast<float>(offset.y);
        joint.translation[2] = static_cast<float>(offset.z);
        const float rotation[4] = {static_cast<float>(local.x), static_cast<float>(local.y),
                                   static_cast<float>(local.z), static_cast<float>(local.w)};
        for (int k = 0; k < 4; ++k)
            joint.rotation[k] = joint.orientation[k] = rotation[k];
        // The bind matrix takes the character's frame into the joint's: the
        // inverse of the joint's bind world transform.
        double r[3][3];
        RotationRows(bind.rotations[j], r);
        const Vec3 p = bind.positions[j];
        // Rows and columns change places: the transpose of a rotation is its inverse.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col)
                joint.bindMatrix[row * 4 + col] = static_cast<float>(r[col][row]);
        // The joint's position measured along its own axes and negated, so the joint itself maps
        // to the origin. An unturned joint at (0, 1.5, 0) gets (0, -1.5, 0).
        for (int col = 0; col < 3; ++col)
            joint.bindMatrix[12 + col] = static_cast<float>(-(p.x * r[col][0] + p.y * r[col][1] + p.z * r[col][2]));
        scene.skeleton.push_back(joint);
    }
    model.scenes.push_back(std::move(scene));
    out = std::move(model);
    return true;
}

// Returns 0 when all files are written, otherwise 1 with the cause in outReason. The suits are
// built and compressed before the folder is touched, so a mistake in the last suit leaves the
// existing files alone.
int Run(const std::string& bipedPath, const std::string& descriptionPath, const std::string& folder,
        std::string& outReason)
{
    auto readText = [](const std::string& path, std::string& out) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        std::ostringstream text;
        text << file.rdbuf();
        out = text.str();
        return true;
    };
    std::string bipedText, descriptionText;
    if (!readText(bipedPath, bipedText)) {
        outReason = "cannot read " + bipedPath;
        return 1;
    }
    if (!readText(descriptionPath, descriptionText)) {
        outReason = "cannot read " + descriptionPath;
        return 1;
    }
    KinetraTools::BipedDescription biped;
    if (!KinetraTools::readBipedDescription(bipedText, bipedPath, biped, outReason))
        return 1;
    Description description;
    if (!ReadDescription(descriptionText, descriptionPath, description, outReason))
        return 1;
    // Kept in the order of description.suits; the writing loop pairs names and bytes by index.
    std::vector<std::vector<uint8_t>> files;
    for (size_t i = 0; i < description.suits.size(); ++i) {
        tavmodel::Model model;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!BuildSuit(biped, description, i, model, outReason))
            return 1;
        std::vector<uint8_t> deflated;
        if (!tavmodel::WriteModel(model, &bytes, &error) || !tavmodel::Deflate(bytes, &deflated)) {
            // An empty error text is put down to the compression, since Deflate is given no string
            // to explain itself.
            outReason = description.suits[i].name + ": " + (error.empty() ? "could not be compressed" : error);
            return 1;
        }
        // One zlib stream, the form the game's asset catalogue loads.
        files.push_back(std::move(deflated));
    }
    // A folder that can't be made shows up below, when the first file can't be written.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path path = std::filesystem::path(folder) / (description.suits[i].name + ".bof");
        // Written beside its target and renamed when complete, so "red.bof" doesn't appear half
        // written; until then the bytes are in "red.bof.part".
        const std::filesystem::path temporary = path.string() + ".part";
        {
            // The inner scope closes the stream before the rename, which could fail on an open
            // file on Windows.
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
            if (!file) {
                outReason = "cannot write " + temporary.string();
                std::filesystem::remove(temporary, ec);
                return 1;
            }
        }
        std::filesystem::rename(temporary, path, ec);
        // Suits renamed before this one stay in the folder; only the temporary file is removed.
        if (ec) {
            outReason = "cannot write " + path.string() + ": " + ec.message();
            std::filesystem::remove(temporary, ec);
            return 1;
        }
    }
    return 0;
}

} // namespace suitwriter
