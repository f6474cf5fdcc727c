# cmake -DASSETS=<character>.assets.json -DNETWORK=<network>.json -DOUT=<out>.json -P ComposeNetwork.cmake
#
# A character's asset description with its generated network definition
# replaced by a hand-written one (the asset with a "networkDef" key), which
# keeps the generated node 0's anim-to-physics map (its attribute 3 is null
# in the hand-written network and filled from the generated one).
file(READ "${ASSETS}" assets_json)
file(READ "${NETWORK}" network_json)
string(JSON count LENGTH "${assets_json}" assets)
math(EXPR last "${count} - 1")
set(index -1)
foreach(i RANGE ${last})
  string(JSON found ERROR_VARIABLE missing GET "${assets_json}" assets ${i} networkDef)
  if(NOT missing)
    set(index ${i})
  endif()
endforeach()
if(index EQUAL -1)
  message(FATAL_ERROR "${ASSETS}: no network definition to replace")
endif()
string(JSON map GET "${assets_json}" assets ${index} networkDef nodes 0 attribs 3)
string(JSON network_json SET "${network_json}" networkDef nodes 0 attribs 3 "${map}")
string(JSON assets_json SET "${assets_json}" assets ${index} "${network_json}")
file(WRITE "${OUT}.partial" "${assets_json}")
file(RENAME "${OUT}.partial" "${OUT}")
