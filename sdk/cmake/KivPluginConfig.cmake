# find_package(KivPlugin): Kiv's plug-in SDK, from the folder above this one,
# in Kiv's source tree or installed (share/kiv/sdk): the interface header
# <kiv/PluginAPI.h> as the target Kiv::PluginAPI, and kiv_add_plugin.
include("${CMAKE_CURRENT_LIST_DIR}/KivPlugin.cmake")
