// The hook lists of the application's, the resources' and the scene's extension points (the list type and
// the command manager's own list: command/PluginFuncList.h).
#pragma once

#include "command/PluginFuncList.h"

extern PLUGINFUNCLIST g_FUNCLIST_InitPreApp;
extern PLUGINFUNCLIST g_FUNCLIST_AppInitPostSetPath;
extern PLUGINFUNCLIST g_FUNCLIST_KernelCreateSystems;
extern PLUGINFUNCLIST g_FUNCLIST_KernelDestroySystems;
extern PLUGINFUNCLIST g_FUNCLIST_ResourcesLoadManagers;
extern PLUGINFUNCLIST g_FUNCLIST_ResourcesRegisterRenderPasses;
extern PLUGINFUNCLIST g_FUNCLIST_ResourcesOnSetLoadedGroups;
extern PLUGINFUNCLIST g_FUNCLIST_SceneLoadActorsInformation;
extern PLUGINFUNCLIST g_FUNCLIST_ScenePreStepActors;
