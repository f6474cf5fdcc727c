#pragma once

// A level from one readable description (see content/levels): the
// environment model and the static collision file, written together.
//
// The description is a model description (textures, meshes, animations,
// scenes) with the level's own keys:
//   "boxes": [{"name", "centre": [m], "size": [m], "texture", "colour",
//              "material" (the material's name, for the renderer that binds
//              it), "shown" (true), "collision" (true), "navigation" (false)}]
//     a shown box is a child of the root scene "ENVIRONMENT", a walkable one
//     a child "NAV_<name>" of "NAVIGATION"; a colliding one a box shape of
//     the same name, place and size in the collision file (so its name
//     carries the world's tags: "Floor", "Braceable", "FourthWall", "Awning").
//   "skydome": {"size", "texture", "colour", "material"}: an inward-facing box under
//     "SKYDOME".
//   "steps": {"name" (begins with STEPS), "prefix" (seven characters),
//             "points": [[m], ...]}: a node under "CONNECTIONS" whose markers
//     are named prefix + index.
//   "triggers": [{"name", "centre", "size"}]: boxes under "TRIGGERS".
//   "camera": {"name" ("CAM_DEFAULTVIEW"), "position", "rotation",
//              "fieldOfView" (degrees)}: a one-key transform animation whose
//     extra value is the field of view.

#include "TavModelWriter.h"

#include <string>
#include <vector>

namespace tavmodel {

struct LevelBox {
    std::string name;
    float centre[3] = {};
    float size[3] = {};
};

struct Level {
    Model model;
    std::vector<LevelBox> collision;
};

bool LevelFromJSON(const char* text, size_t length, Level* out, std::string* error);
// The collision file: {"Shapes": [{"Name", "Type": "box", "Position",
// "Size"}]}, positions and sizes in centimetres.
std::string CollisionJSON(const std::vector<LevelBox>& boxes);

} // namespace tavmodel
