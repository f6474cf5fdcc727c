# The Debian libraries the engine stands on (scripts/deps.sh installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(SDL2 REQUIRED)
# The program opens SDL2 at run time, for a window or the speakers only
# (Platform/Libraries): its header only. Tests may still link SDL2::SDL2.
add_library(TavSdl2::Headers INTERFACE IMPORTED)
get_target_property(TAV_SDL2_INCLUDE_DIRS SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(TavSdl2::Headers INTERFACE ${TAV_SDL2_INCLUDE_DIRS})
# The window's present opens Xlib at run time, on an X server with a software
# renderer only (Platform/Libraries): its header only. Tests may still link X11::X11.
find_package(X11 REQUIRED)
add_library(TavX11::Headers INTERFACE IMPORTED)
target_include_directories(TavX11::Headers INTERFACE ${X11_INCLUDE_DIR})
pkg_check_modules(TAV_EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(TAV_GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(TAV_BULLET REQUIRED IMPORTED_TARGET bullet)
find_package(ZLIB REQUIRED)
pkg_check_modules(TAV_YAJL REQUIRED IMPORTED_TARGET yajl)
pkg_check_modules(TAV_CURL REQUIRED IMPORTED_TARGET libcurl)
# The HTTP client opens libcurl at run time rather than linking it, so that
# the program does not load it and its libraries before the first frame: its
# header only.
add_library(TavCurl::Headers INTERFACE IMPORTED)
target_include_directories(TavCurl::Headers INTERFACE ${TAV_CURL_INCLUDE_DIRS})
target_compile_options(TavCurl::Headers INTERFACE ${TAV_CURL_CFLAGS_OTHER})
find_package(PNG REQUIRED)
# Ogg Vorbis decoding (the audio kit) and encoding (the audio bank writer).
pkg_check_modules(TAV_VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile vorbis ogg)
pkg_check_modules(TAV_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
# The audio kit opens libvorbisfile at run time (Platform/Libraries), so that
# the program does not load it and its two libraries before the first frame:
# its header only. The bank writer and tests link it.
add_library(TavVorbis::Headers INTERFACE IMPORTED)
target_include_directories(TavVorbis::Headers INTERFACE ${TAV_VORBISFILE_INCLUDE_DIRS})
# TIFF images (the image library). It opens libtiff at run time likewise (the
# library brings seven of its own): its header only; tests that write TIFF
# files link it.
pkg_check_modules(TAV_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
add_library(TavTiff::Headers INTERFACE IMPORTED)
target_include_directories(TavTiff::Headers INTERFACE ${TAV_TIFF_INCLUDE_DIRS})
# Rasterising the default bitmap font (the font tool, build time only).
pkg_check_modules(TAV_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
# Movie behaviour scripts (the UI kit).
pkg_check_modules(TAV_LUA REQUIRED IMPORTED_TARGET lua5.4)

# zlib, libpng, yajl and Lua are linked from their static archives:
# each shared library the program loads costs its start the library's mapping
# and relocation, and every symbol lookup the loader makes after it (the
# graphics driver's thirty thousand among them) one more library to search.
# (libjpeg stays shared: the image library's memory hooks replace its own.)
# tav_link_archive(<imported target> <archive> [libraries the archive needs])
function(tav_link_archive target archive)
  string(MAKE_C_IDENTIFIER "${archive}" name)
  find_library(TAV_ARCHIVE_${name} NAMES ${archive} REQUIRED)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY") # pkg-config's targets
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${TAV_ARCHIVE_${name}} ${ARGN})
  else()
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${TAV_ARCHIVE_${name}}
                                               IMPORTED_LOCATION_RELEASE ${TAV_ARCHIVE_${name}})
  endif()
endfunction()
tav_link_archive(ZLIB::ZLIB libz.a)
tav_link_archive(PNG::PNG libpng16.a)
tav_link_archive(PkgConfig::TAV_YAJL libyajl_s.a)
tav_link_archive(PkgConfig::TAV_LUA liblua5.4.a m ${CMAKE_DL_LIBS})

# The services stand-in server (tools/services_server): HTTP and HTTPS on
# cpp-httplib, TLS and digests from OpenSSL, JSON from nlohmann, what it
# stores in SQLite.
pkg_check_modules(TAV_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(TAV_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(TAV_OPENSSL REQUIRED IMPORTED_TARGET libssl libcrypto)
# The content service's checks open libcrypto at run time (Platform/Libraries),
# so that the program does not load it before its first frame: its header only.
add_library(TavCrypto::Headers INTERFACE IMPORTED)
target_include_directories(TavCrypto::Headers INTERFACE ${TAV_OPENSSL_INCLUDE_DIRS})
find_package(nlohmann_json 3 REQUIRED)

# Recast, Detour and Detour's tile cache (the navigation-mesh builder).
# Debian ships no CMake or pkg-config files for them: the headers and the
# three libraries are found by name.
find_path(TAV_RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
find_library(TAV_RECAST_LIBRARY Recast REQUIRED)
find_library(TAV_DETOUR_LIBRARY Detour REQUIRED)
find_library(TAV_DETOUR_TILE_CACHE_LIBRARY DetourTileCache REQUIRED)
add_library(TavRecast::Recast INTERFACE IMPORTED)
target_include_directories(TavRecast::Recast SYSTEM INTERFACE ${TAV_RECAST_INCLUDE_DIR})
target_link_libraries(TavRecast::Recast INTERFACE
  ${TAV_DETOUR_TILE_CACHE_LIBRARY} ${TAV_DETOUR_LIBRARY} ${TAV_RECAST_LIBRARY})

if(TAV_BUILD_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  # OpenSSL's digests: the reference the services' hashes are checked against.
  pkg_check_modules(TAV_LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
endif()
