#pragma once

#include "CompositionPart.h"

// The render manager's wiring: what it reads from the systems above it (the
// game state, the full-screen UI flag, the device class) and the world's
// objects drawn through object renderers. The world pass looks through the
// camera module's active camera; while it has none (before the world is
// made) through the level's default view: the environment's
// "CAM_DEFAULTVIEW" node's position with x from the level's entry, looking
// along -z, the node's field of view, the level's clip planes.

#include <cstdint>

class DynamicObject;
class HeldItem;
class XpOrb;
class GameRenderObject;
class GameRenderable;
struct TavDictionaryEntry;
struct TavJSONValue;
struct GameRenderCamera;

namespace GameRenderWiring {

// Installs the render manager's hooks, what the shadow pass reads of the
// world (the default view, the Tumbo, the objects' renderers) and the
// profile's suit calls (GameBoot's start).
void Install(CompositionPartPtr& slot);

// The calls below take the part Install made (the objects' renderers are
// kept in it); with null they draw nothing and find nothing.

// The level's default view for a screen of width x height pixels; false
// without a loaded environment.
bool DefaultView(int32_t width, int32_t height, GameRenderCamera& out);

// Once per frame, before the render manager's update: a renderer for every
// world object with a model that has none yet, each renderer's frame update
// (following its body), and the renderers of objects that went are deleted.
void UpdateObjectRenderers(CompositionPart* render, float dt);
// The object is going: its renderer goes with it.
void ForgetObject(CompositionPart* render, DynamicObject* object);
// The object's effect set (its renderer made when it has none yet): a named
// effect switched, the effects' saved state written into and read from the
// object's saved data.
void SetObjectEffectActive(CompositionPart* render, DynamicObject* object, const char* name, int32_t state);
void SaveObjectEffects(CompositionPart* render, DynamicObject* object, TavDictionaryEntry* state);
void LoadObjectEffects(CompositionPart* render, DynamicObject* object, const TavJSONValue* state);
// An orb's nodes at the orb: each faces the camera (rotation the camera's)
// and takes the orb's scale, except the halo ("ST_ORBGLOW"), which stays
// unturned and shrinks to a tenth as the orb rises from 0.06 to 0.6 m.
void PlaceOrbNodes(GameRenderObject& renderer, const XpOrb& orb, const float cameraRotation[4]);
// A held item's renderer at the item's held pose, its axes scaled by the
// item's scale (the translation unscaled).
void PlaceHeldItem(GameRenderObject& renderer, const HeldItem& item);
// A core item's renderer shows the level's model (a renderer made later
// shows the item's level from the start).
void ShowCoreItemLevel(CompositionPart* render, DynamicObject* object, int32_t level);
// Deletes every object renderer (before the render manager shuts down).
void DestroyObjectRenderers(CompositionPart* render);
// The player character's renderable (its suit), or null without a player.
GameRenderable* GetTumboRenderable(CompositionPart* render);
// The renderer of a world object, or null.
GameRenderObject* FindObjectRenderer(CompositionPart* render, const DynamicObject* object);

} // namespace GameRenderWiring
