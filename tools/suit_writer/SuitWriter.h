#pragma once

// The suit writer: the player character's suit models (".bof") skinned on
// the generated biped's joints, from a readable description of simple pieces
// (capsules along bones, spheres and ellipsoids on joints, bands around
// them), each piece in one named material. The model's skeleton is the
// biped's own (same names, order and bind pose as the animation rig), so the
// game maps the rig onto it by name; its one scene is "ENVIRONMENT".
//
//   {"materials": [{"name": "COTTON_BASEMAT", "colour": [1, 1, 1, 1], "specular": [0.2, 0.2, 0.2]}],
//    "pieces": [
//      {"shape": "capsule", "joint": "lf_upArm", "to": "lf_elbow", "radius": 0.03,
//       "material": "COTTON_BASEMAT"},
//      {"shape": "sphere", "joint": "head", "offset": [0, 0.07, 0], "radius": 0.1,
//       "scale": [1, 1, 1], "material": "TUMBO_SKIN"},
//      {"shape": "band", "joint": "spine_low", "offset": [0, 0, 0], "radius": 0.1, "height": 0.03,
//       "material": "SATINBODY_BASEMAT"}],
//    "faceJoints": [{"name": "lf_upperLid", "parent": "lf_pupilScale", "offset": [0, 0.03, 0.04]}],
//    "suits": [{"name": "SK_Tumbo_Suit01"}, {"name": "SK_Tumbo_Suit02", "pieces": [...]}]}
//
// Face joints are the model's own, after the biped's in its skeleton: the
// animation rig has none of them, so the game's face (pupils, lids, brows,
// mouth) moves them itself. Each sits at `offset` from its parent's bind
// position (the character's frame, as piece offsets), its axes the
// character's, with an optional bind `scale`; pieces may follow them like
// any joint.
//
// Offsets are in the character's frame (metres, y up), from the joint's bind
// position. A capsule's far ring is shared half and half with the joint it
// reaches so the skin bends there; every other vertex follows one joint. Each
// suit is the shared pieces followed by its own. Reading is strict: unknown
// keys, joints the biped lacks, undeclared materials, sizes that are not
// positive and finite, more than 32 joints in one suit's palette or a suit
// name that is not a plain file name refuse the whole description.

#include "TavModelWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KinetraTools {
struct BipedDescription;
}

namespace suitwriter {

inline constexpr size_t kMaxPieces = 512;
inline constexpr size_t kMaxPaletteJoints = 32;
inline constexpr size_t kMaxVertices = 65535;

enum class Shape { Capsule, Sphere, Band };

struct Material {
    std::string name;
    float colour[4] = {1, 1, 1, 1};
    float specular[3] = {0, 0, 0};
};

struct Piece {
    Shape shape = Shape::Capsule;
    std::string joint;
    std::string to; // capsules: the joint the capsule reaches
    float offset[3] = {};
    float radius = 0.0f;
    float height = 0.0f; // bands
    float scale[3] = {1, 1, 1};
    std::string material;
};

struct FaceJoint {
    std::string name;
    std::string parent; // a biped joint or an earlier face joint
    float offset[3] = {};
    float scale[3] = {1, 1, 1}; // its bind scale: a lid built shut and drawn open
};

inline constexpr size_t kMaxFaceJoints = 16;

struct Suit {
    std::string name;
    std::vector<Piece> pieces;
};

struct Description {
    std::vector<Material> materials;
    std::vector<Piece> pieces;
    std::vector<FaceJoint> faceJoints;
    std::vector<Suit> suits;
};

// Reads a description; `fileName` only names the file in messages. False
// with "FILE: $.json.path: reason" on the first fault (out then empty).
// Joint names are checked when a suit is built.
bool ReadDescription(const std::string& json, const std::string& fileName, Description& out, std::string& outError);

// The suit's model. False with a reason for a joint the biped lacks, a
// capsule of no length, a palette over kMaxPaletteJoints or more than
// kMaxVertices vertices.
bool BuildSuit(const KinetraTools::BipedDescription& biped, const Description& description, size_t suit,
               tavmodel::Model& out, std::string& outError);

// Reads both files and writes "<folder>/<suit name>.bof" for every suit (the
// folder made when missing). Every suit is built before any file is
// written, so a refused description writes nothing. 0, or 1 with a reason.
int Run(const std::string& bipedPath, const std::string& descriptionPath, const std::string& folder,
        std::string& outReason);

} // namespace suitwriter
