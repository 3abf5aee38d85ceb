# mirvo_layer(<target> DIRS <dir>... [EXCLUDE <file or folder>...] DEPS <target>...
#             [PARTS <group>... [PART_EXCEPTIONS "<file> <part>..."...]])
# One static library per layer, made of every .cpp/.h below its folders, so adding a file to a
# layer needs no change here. DEPS names exactly the layers (and outside libraries) its files include:
# the layer check (cmake/CheckLayers.cmake, the "layers.includes" test) fails on an include of a layer
# not named there and on a named layer nothing includes. PARTS orders the first-level folders of a
# layer, bottom first ("a b" is one group whose folders use each other); a part may include only its
# own group and the groups before it, bar the files named in PART_EXCEPTIONS with the parts they may
# reach above them.
set_property(GLOBAL PROPERTY MIRVO_LAYER_TABLE "")
function(mirvo_layer target)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;DEPS;PARTS;PART_EXCEPTIONS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${L_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ex})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_DEPS})

  # The layer's row of the table the layer check reads.
  set(layer_deps ${L_DEPS})
  list(FILTER layer_deps INCLUDE REGEX "^mirvo_")
  get_property(table GLOBAL PROPERTY MIRVO_LAYER_TABLE)
  string(APPEND table "list(APPEND MIRVO_LAYERS ${target})\n"
    "set(MIRVO_LAYER_${target}_DIRS \"${L_DIRS}\")\n"
    "set(MIRVO_LAYER_${target}_EXCLUDE \"${L_EXCLUDE}\")\n"
    "set(MIRVO_LAYER_${target}_DEPS \"${layer_deps}\")\n"
    "set(MIRVO_LAYER_${target}_PARTS \"${L_PARTS}\")\n"
    "set(MIRVO_LAYER_${target}_PART_EXCEPTIONS \"${L_PART_EXCEPTIONS}\")\n")
  set_property(GLOBAL PROPERTY MIRVO_LAYER_TABLE "${table}")
  file(WRITE ${CMAKE_BINARY_DIR}/layers.cmake "${table}")
endfunction()
