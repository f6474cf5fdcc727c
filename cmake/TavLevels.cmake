# Every library target's level, and the folder that holds its sources.
#
# A library uses only libraries of a lower level: configure stops on a link to
# an equal or higher one, and on a library that is not listed here
# (tav_check_levels, called at the end of the top CMakeLists.txt). The include
# check (scripts/check_structure.sh) reads the same table to give every folder
# the level of its library, so a header can only be included from above.
#
# Bands: the platform stand-ins, the middleware, the engine, the game (its
# levels G0-G9 of the game's design, 300 + 10 * G), the content tools, the
# program, the test machinery. Executables (tests, benchmarks, fuzz targets
# and, in the test build, their object libraries, the program) and
# <Lib>Testing targets only consume: they may use any library, and no library
# may use them. A <Lib>Testing target sits half a
# level above its library; it lives in <folder>/testing.
#
# A folder below another listed folder belongs to the deeper entry. An entry
# whose target does not exist (yet) is ignored.
#
#   target                  level  folder
set(TAV_LEVEL_TABLE
  # Platform stand-ins for what the device and the proprietary kits provide.
  "PlatformLibraries        95     Platform/Libraries"
  "PlatformShell            100    Platform/Shell"
  "PlatformGLSLOptimiser    100    Platform/GLSLOptimiser"
  "PlatformPhysics          100    Platform/Physics"
  "PlatformAudio            100    Platform/Audio"
  "PlatformFlashUI          100    Platform/FlashUI"
  "PlatformStore            110    Platform/Store"
  "PlatformGameCenter       110    Platform/GameCenter"
  "PlatformSocial           110    Platform/Social"
  "PlatformAds              110    Platform/Ads"
  "PlatformGLContext        110    Platform/GLContext"
  "PlatformDevice           110    Platform/Device"
  "PlatformMovie            110    Platform/Movie"
  # Animation and behaviour middleware.
  "KinetraCore              150    Kinetra/kinetra/SDK/core/src"
  "KinetraComms             160    Kinetra/kinetra/utils/comms2/src"
  "KinetraPhysics           160    Kinetra/kinetra/SDK/physics"
  "KinetraPhysX3            170    Kinetra/kinetra/SDK/physics/PhysX3"
  "SomatraRuntime           180    Somatra/runtime"
  "SomatraBipedBehaviours   190    Somatra/bipedBehaviours"
  # The engine.
  "TavSystem                200    TAV_System/Common"
  "TavSystemDevice          205    TAV_System/Device"
  "TavImage                 210    TAV_Graphics/Common/Image"
  "TavInput                 210    TAV_Input/Common"
  "TavSound                 210    TAV_Sound/Common"
  "TavGraphicsGL            220    TAV_Graphics/OpenGL_Common"
  "TavGraphics              230    TAV_Graphics/Common"
  "Tav3d                    240    TAV_3d/Common"
  "TavScaleform             260    TAV_Scaleform/Common"
  "TavKinetra               260    TAV_Kinetra/Common"
  "TavServices              260    TAV_Services/Common"
  "TavMarketing             270    TAV_Marketing"
  "TavIAP                   270    TAV_IAP"
  "TavGameCenter            270    TAV_GameCenter"
  "TavFacebookDevice        265    TAV_Facebook/Device"
  "TavFacebook              270    TAV_Facebook/Common"
  "TavTwitterDevice         270    TAV_Twitter/Device"
  # The app layer: delegate, view controller, GL view, boot flow.
  "TavApp                   280    TAV_System/App"
  # The game: 300 + 10 * its design level.
  "GameLibrary              300    Source/GameLibrary"
  "GameCore                 310    Source/Core"
  "GameAnimation            320    Source/Animation"
  "GameMetadata             312    Source/Metadata"
  "GameShopping             313    Source/Shopping"
  "GameMarketing            316    Source/Services/Marketing"
  "GameNotifications        318    Source/Services/Notifications"
  "GameProfile              320    Source/Profile"
  "GamePhysics              320    Source/Physics"
  "GameAIPathfinding        325    Source/Pathfinding"
  "GameWorld                330    Source/World"
  "GameCrafting             335    Source/World/Crafting"
  "GameCharacter            340    Source/World/Character/Tumbo"
  "GameDecor                344    Source/World/DynamicObject/Decor"
  "GameAINavigation         341    Source/AI/Navigation"
  "GameAI                   342    Source/AI"
  "GameTrainingItems        344    Source/World/DynamicObject/TrainingItem"
  "GameToys                 345    Source/World/DynamicObject/Toy"
  "GameRoutines             346    Source/AI/Routines"
  "GameAnimals              347    Source/World/DynamicObject/Animals"
  "GameServices             370    Source/Services"
  "GameSocial               375    Source/Services/Social"
  "GameServicesGameCenter   372    Source/Services/GameCenter"
  "GameServicesPurchases    372    Source/Services/Purchases"
  "GameUI                   360    Source/UI"
  "GameInput                349    Source/Input"
  "GameScreens              370    Source/UI/Screens"
  "GameCamera               350    Source/Camera"
  "GameRender               350    Source/Render"
  "GameCollectables         355    Source/Collectables"
  "GameManager              380    Source/GameManager"
  "GameMain                 390    Source/main"
  # Content tools (write what the runtime reads; no runtime library uses them).
  "AudioBankWriter          400    tools/audio_bank_writer"
  "FontTool                 400    tools/font_tool"
  "ParticleTextures         400    tools/particle_textures"
  "TavModelWriter           400    tools/model_writer"
  "MovieFileWriter          400    tools/movie_writer"
  "UiMovieTool              400    tools/ui_movie_tool"
  "KinetraAssetWriter       400    tools/kinetra_asset_writer"
  "AnimNetworkNameTool      400    tools/anim_network_names"
  "TranslationWriter        400    tools/translation_writer"
  "UiImageTool              410    tools/ui_image_tool"
  "ContentCheck             410    tools/content_check"
  "KinetraCharacterTools    410    tools/kinetra_character"
  "AnimNetworkCompiler      420    tools/anim_network_compiler"
  "SuitWriter               420    tools/suit_writer"
  # The services stand-in server (tests and a README command run it).
  "TavServicesServer        400    tools/services_server"
  # The program.
  "TumboProgram             500    App"
  # Test machinery: above everything, so that no library can use it.
  "TavTempDir               890    TestSupport"
  "TavTestSupport           900    TestSupport"
  "TavCountingNew           900    TestSupport"
  "TavFuzzReplay            900    TestSupport"
  "TavFuzzSeeds             900    TestSupport"
)

# Fills TAV_LEVEL_<target> and TAV_LEVEL_TARGETS from the table.
function(tav_read_level_table)
  set(targets)
  foreach(row IN LISTS TAV_LEVEL_TABLE)
    string(REGEX REPLACE "[ \t]+" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 level)
    list(APPEND targets ${name})
    set(TAV_LEVEL_${name} ${level} PARENT_SCOPE)
  endforeach()
  set(TAV_LEVEL_TARGETS ${targets} PARENT_SCOPE)
endfunction()

function(tav_collect_targets dir out)
  get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    tav_collect_targets(${sub} below)
    list(APPEND here ${below})
  endforeach()
  set(${out} ${here} PARENT_SCOPE)
endfunction()

# A target that only consumes: executables and <Lib>Testing libraries.
function(tav_is_consumer target out)
  get_target_property(type ${target} TYPE)
  get_target_property(fuzz_part ${target} TAV_FUZZ_PART)
  if(type STREQUAL "EXECUTABLE" OR type STREQUAL "UTILITY" OR target MATCHES "Testing$" OR fuzz_part)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Walks every library target of the build: each must be in the table, and each
# library it links (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES, $<LINK_ONLY:>
# unwrapped) must be of a lower level. Imported targets (the system's
# libraries) are outside the table. Stops configure naming both targets.
function(tav_check_levels)
  tav_read_level_table()
  tav_collect_targets(${CMAKE_SOURCE_DIR} all)
  set(errors)
  foreach(target IN LISTS all)
    tav_is_consumer(${target} consumer)
    if(consumer)
      continue()
    endif()
    if(NOT DEFINED TAV_LEVEL_${target})
      list(APPEND errors "library ${target} has no level: add it to cmake/TavLevels.cmake")
      continue()
    endif()
    set(level ${TAV_LEVEL_${target}})
    get_target_property(linked ${target} LINK_LIBRARIES)
    get_target_property(exported ${target} INTERFACE_LINK_LIBRARIES)
    set(items)
    foreach(item IN LISTS linked exported)
      if(item MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(item ${CMAKE_MATCH_1})
      endif()
      if(item AND NOT item MATCHES "NOTFOUND$" AND TARGET ${item})
        list(APPEND items ${item})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES items)
    foreach(dep IN LISTS items)
      get_target_property(imported ${dep} IMPORTED)
      if(imported)
        continue()
      endif()
      get_target_property(alias ${dep} ALIASED_TARGET)
      if(alias)
        set(dep ${alias})
      endif()
      tav_is_consumer(${dep} depConsumer)
      if(depConsumer)
        list(APPEND errors "library ${target} uses ${dep}, which is test or program code")
      elseif(NOT DEFINED TAV_LEVEL_${dep})
        # Reported where the walk reaches ${dep} itself.
      elseif(NOT TAV_LEVEL_${dep} LESS level)
        list(APPEND errors
          "library ${target} (level ${level}) uses ${dep} (level ${TAV_LEVEL_${dep}}): a library may use only lower levels")
      endif()
    endforeach()
  endforeach()
  if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "Library levels (cmake/TavLevels.cmake):\n  ${text}")
  endif()
endfunction()
