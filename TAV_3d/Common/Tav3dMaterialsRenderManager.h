#pragma once

// The registry of material renderers.
//
// Renderers are JSON texts (comments allowed) that the game loads from its
// media and registers here; the manager also makes a built-in renderer
// "DEFAULT" at start. A material is bound to the renderer that lists its
// name (exactly, any case, else through a "*"/"?" pattern), or to the
// earliest registered renderer without a "Materials" list.
//
// Renderer files come from outside: every fault in one (text that is not
// JSON, an unknown key, a value of the wrong type, a conflicting material
// name, a technique the shader file lacks) is reported through the error
// callback, naming the file and the key, and the entry is skipped; the
// renderer is still registered.
//
// Main thread (or the loading thread); nothing is locked.

#include "Tav3dMaterialRenderer.h"

#include <cstddef>
#include <cstdint>

class Tav3dShaderBackend;
class TavMemoryId;

class Tav3dMaterialsRenderManager {
public:
    using ErrorCallback = void (*)(const char* message);
    static constexpr int32_t kMaxMessageCharacters = 1023;

    static TavMemoryId* GetMemoryId();
    // The built-in renderer text "DEFAULT" is made from.
    static const char* GetDefaultRendererText();

    // Empties the lists and creates "DEFAULT". The backend serves every
    // shader file and technique until Shutdown.
    static void Initialise(Tav3dShaderBackend* backend);
    // Destroys "DEFAULT", empties the registered list (other renderers are
    // destroyed by their owners) and frees the name lists.
    static void Shutdown();
    static Tav3dShaderBackend* GetBackend();

    // Reads the file (engine path) and creates the renderer from it, using
    // the path in messages; null when the file cannot be read.
    static Tav3dMaterialRenderer* CreateRendererFromFile(const char* path);
    // The new renderer, registered (empty when the text is not JSON).
    // Destroy with DestroyRenderer.
    static Tav3dMaterialRenderer* CreateRendererFromMemory(const char* name, const char* text, size_t length);
    // Unlinks and frees the renderer and its shader reference. Null is
    // ignored.
    static void DestroyRenderer(Tav3dMaterialRenderer* renderer);

    static void SetErrorCallback(ErrorCallback callback);
    // Formats and hands one message of at most 1,023 characters to the
    // callback; dropped when none is set.
    static void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));

    static void AddGlobalDefine(const char* name, const char* value);
    static void ClearGlobalDefines();
    static const TavShaderKeyValueArray& GetGlobalDefines();

    // The shared shader record of a file (case ignored): created and loaded
    // when new, else one more reference.
    static Tav3dRendererShader* CreateShader(const char* fileName);
    static void ReleaseShader(Tav3dRendererShader* shader);

    // The variant id of a name, or -1; created when create is 1.
    static int32_t GetMethodVariantNameIndex(const char* name, uint8_t create);
    // The process-wide id of an attribute name, or -1; created when create
    // is 1.
    static int32_t GetAttributeNameIndex(const char* name, uint8_t create);

    // The renderer that lists the name exactly (any case), else one whose
    // pattern matches it (newest registered first), else none.
    static Tav3dMaterialRenderer* FindMaterialRenderer(const char* materialName);
    // The earliest registered renderer without a "Materials" list.
    static Tav3dMaterialRenderer* GetDefaultRenderer();
    // The built-in "DEFAULT".
    static Tav3dMaterialRenderer* GetBuiltInDefault();
    // Registered renderers, newest first.
    static Tav3dMaterialRenderer* GetFirstRenderer();

    // Write a float or four floats at the attribute's offset in the block;
    // 1 when the renderer has an attribute of that name and type size.
    static int32_t SetAttributeFloat(const Tav3dMaterialRenderer* renderer, const char* attribute, uint8_t* block,
                                     float value);
    static int32_t SetAttributeVector(const Tav3dMaterialRenderer* renderer, const char* attribute, uint8_t* block,
                                      const float value[4]);
    // Where SetAttributeFloat (size 1) or SetAttributeVector (size 4) writes
    // in the block; null when it writes nothing.
    static uint8_t* GetAttributeAddress(const Tav3dMaterialRenderer* renderer, const char* attribute, uint8_t* block,
                                        int32_t size);

    // Sum of the upper-cased characters shifted left by (position mod 8) x 3.
    static uint32_t NameHash(const char* name);
    // "*" and "?" pattern match, case ignored.
    static bool MatchesPattern(const char* pattern, const char* name);

    // ---- instances ----

    // Binds a material name to its renderer (or the default renderer).
    // Null without a name or without any renderer. Destroy with
    // DestroyRendererInstance.
    static Tav3dMaterialRendererInstance* CreateRendererInstance(const void* context,
                                                                 const Tav3dMeshMaterial* material,
                                                                 const char* materialName, uint8_t creatorByte);
    // Releases the configurations the instance holds, then frees it.
    static void DestroyRendererInstance(Tav3dMaterialRendererInstance* instance, const Tav3dNodePath* node,
                                        const Tav3dMeshMaterial* material, uint8_t vertexColours);
    // The renderer layer's "Index" for a layer name (case ignored), marking
    // the layer used; -1 (reported) when the renderer has no such layer.
    static int32_t EnableLayer(Tav3dMaterialRendererInstance* instance, const char* layerName);
    // The layer's "UVIndex" without marking it; -1 (reported) when none.
    static int32_t GetLayerUVIndex(const Tav3dMaterialRendererInstance* instance, const char* layerName,
                                   const char* ignored);
    static int32_t GetHighestUsedUVIndex(const Tav3dMaterialRendererInstance* instance);

    // Builds or references the instance's configuration in every method and
    // pass of its renderer (and, when the renderer lacks a method for some
    // deformation, one in "DEFAULT"'s rigid method) and stores the index.
    static void BuildProductConfigurations(Tav3dMaterialRendererInstance* instance, const Tav3dNodePath* node,
                                           const Tav3dMeshMaterial* material, uint8_t vertexColours);
    // Drops the references Build took; a technique whose configuration
    // reaches zero references is released.
    static void ReleaseProductConfigurations(Tav3dMaterialRendererInstance* instance, const Tav3dNodePath* node,
                                             const Tav3dMeshMaterial* material, uint8_t vertexColours);

    // Switches every renderer's current methods to a variant (null: back to
    // the default methods). Answers the variant id, -1 for none or a name no
    // renderer uses.
    static int32_t SelectMethodVariant(const char* variantName, uint8_t revert);

    // Draw flag bits read by the draw function.
    static constexpr uint32_t kDrawWireframe = 1u << 23;
    static constexpr uint32_t kDrawSkinned = 1u << 24;
    static constexpr uint32_t kDrawBlended = 1u << 25;
    static constexpr uint32_t kDrawUVTransforms = 1u << 26;

    // The renderer's functions, set on every renderer.
    static uint8_t IsTranslucent(const Tav3dMaterialRendererInstance* instance, const void* context,
                                 const Tav3dMeshMaterial* material);
    static void Draw(Tav3dMaterialRendererInstance* instance, const Tav3dMaterialDrawSources& sources,
                     const Tav3dMeshMaterial& material, uint32_t drawFlags);
};
