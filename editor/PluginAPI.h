/*
 * The native plug-in interface. It lives in the plug-in SDK, which third
 * parties build against as <kiv/PluginAPI.h>; the core and the application
 * include it under this name.
 */
#include "../sdk/include/kiv/PluginAPI.h"
