# The build helper of Kiv's native plug-ins, the same one Kiv builds its own
# plug-ins with. find_package(KivPlugin) includes it (KivPluginConfig.cmake).
#
#   kiv_add_plugin(<name> SOURCES <source>...)
#
# builds the module <name>.so, without the "lib" prefix, so Kiv knows the
# plug-in by its file name. Its sources see the interface header as
# <kiv/PluginAPI.h> and compile as C++20 or C11, with hidden symbols; an
# export map keeps editor_plugin_register its one dynamic symbol, whatever
# the static libraries it links bring in, and --no-undefined makes a symbol
# the plug-in does not link itself a link error, not a failed load in Kiv.
# Link the plug-in's own libraries with target_link_libraries(<name>
# PRIVATE ...) as usual.
include_guard(GLOBAL)
if(CMAKE_VERSION VERSION_LESS 3.17)
  message(FATAL_ERROR "Kiv's plug-in SDK needs CMake 3.17 or later")
endif()

if(NOT TARGET Kiv::PluginAPI)
  get_filename_component(kiv_plugin_include "${CMAKE_CURRENT_LIST_DIR}/../include" ABSOLUTE)
  add_library(Kiv::PluginAPI INTERFACE IMPORTED GLOBAL)
  set_target_properties(Kiv::PluginAPI PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${kiv_plugin_include}")
endif()

function(kiv_add_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_SOURCES)
    message(FATAL_ERROR "kiv_add_plugin(${name} SOURCES <source>...): got ${ARGN}")
  endif()
  set(exports "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map")
  add_library(${name} MODULE ${arg_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    C_STANDARD 11 C_STANDARD_REQUIRED ON
    CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE Kiv::PluginAPI)
  target_link_options(${name} PRIVATE "-Wl,--version-script=${exports}" -Wl,--no-undefined)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${exports}")
endfunction()
