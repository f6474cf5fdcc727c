// Seeds: renderer files like the ones the game ships, one using every
// section of the format.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> Seeds()
{
    return {
        R"({
    // The built-in default, written out.
    "Name" : "Default",
    "Layers" : [ /* none */ ],
    "Shader" : { "Filename" : "shaders/default", "Method" : "DefaultShaderUnskinned" }
})",
        R"({
    "Name" : "Everything", "Translucent" : "false", "Enabled" : 1,
    "Materials" : [ "Rock*", "Ro?f", { "Name" : "Glass", "Translucent" : true, "Flags" : [ "SHINY", { "Name" : "Q", "Value" : "2" } ],
                    "Parameters" : [ { "ShaderParameter" : "g_tint", "Type" : "Attribute", "Value" : "Tint" } ] } ],
    "Layers" : [ { "Name" : "DIFFUSE", "Index" : 0, "UVIndex" : 0, "minFilter" : "point", "addressU" : "mirror" },
                 { "Name" : "DETAIL", "Index" : 1, "UVIndex" : 1, "ShaderSampler" : "texFine", "maxAnisotropy" : 8 } ],
    "ExposedAttributes" : [
        { "Name" : "Tint", "Type" : "Vector4", "ShaderParameter" : "g_tint", "Default" : "1, 1, 1, 1",
          "MaterialDefaults" : [ { "RockBig" : "0.5, 0.5, 0.5, 1" } ] },
        { "Name" : "Warp", "Type" : "Matrix4", "ShaderParameter" : "g_warp",
          "Default" : "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1" },
        { "Name" : "Wet", "Type" : "float", "ShaderParameter" : "g_wet", "Default" : "0.25" },
        { "Name" : "Reflection", "Type" : "sampler", "ShaderParameter" : "texReflection" } ],
    "Samplers" : [ { "ShaderSampler" : "texBase", "SourceType" : "Layer", "LayerIndex" : 0 },
                   { "ShaderSampler" : "texEnv", "SourceType" : "Effect", "EffectName" : "EnvironmentMap" },
                   { "ShaderSampler" : "texWhite", "SourceType" : "Utility", "UtilityName" : "WHITE" } ],
    "Parameters" : [ { "ShaderParameter" : "g_gloss", "Type" : "Float", "Value" : "0.5" },
                     { "ShaderParameter" : "g_colour", "Type" : "Material", "Value" : "DIFFUSECOLOUR" },
                     { "ShaderParameter" : "g_wet", "Type" : "Attribute", "Value" : "Wet" } ],
    "SceneFlags" : [ { "Name" : "No*", "Comparison" : "This", "Flags" : "NODE" },
                     { "Name" : "Root", "Comparison" : "Root", "Flags" : [ "ROOTED" ] } ],
    "TextureEffects" : [ { "Effect" : "EnvironmentMap", "ShaderSampler" : "texEnv" } ],
    "Shader" : {
        "Filename" : "shaders/everything",
        "Method" : "Rigid",
        "SkinnedTechnique" : { "ShaderTechnique" : "Skinned", "Variants" : [ "DETAIL", "" ] },
        "BlendedMethod" : { "Name" : "Missing", "Variant" : "Low" },
        "BlendedSkinnedMethod" : { "Name" : "All", "Deformation" : "auto", "Enabled" : "true",
            "Passes" : [ { "ShaderTechnique" : "PassA", "StateChanges" : [ { "ZEnable" : true }, { "BlendFunction" : "TRANSLUCENT" },
                                                                           { "CullMode" : "CCW" }, { "ZWriteEnable" : 0 } ] },
                         { "ShaderTechnique" : "PassB", "RenderPrimitives" : false } ],
            "Flags" : "ALL" }
    }
})",
    };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    return tavtest::WriteSeedFiles(argv[1], Seeds(), "");
}
