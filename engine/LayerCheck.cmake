# Fails when a unit of a lower layer includes a header of an engine folder above it (command/README.md).
#   cmake -DENGINE_DIR=<engine folder> -P LayerCheck.cmake
#
# A layer may include its own folder, the layers below it, the host layer (platform/) and its contracts: the
# units of higher folders that the layer is written against and that themselves include nothing above it.

cmake_minimum_required(VERSION 3.20)

# The layers from the bottom up: folder, then the folders and headers it may include besides its own.
set(LAYERS foundation command)
set(ALLOWED_foundation physics/Collision3.h)
set(ALLOWED_command foundation materials/TextureDesc.h scripting/ScriptInterpreter.h
    scripting/InterpolationManager.h)

# Reaches up that are still to be turned round (file: header). Remove a line when its include goes; a line
# whose include no longer exists fails the check too, so this list only shrinks.
set(PENDING
    "command/CmdTypes.cpp: scene/Camera.h"
    "command/CmdTypes.cpp: scripting/KernelCommands.h"
    "command/CmdTypes.cpp: scripting/ScriptInterpreterKorvan.h"
    "command/CmdTypes.cpp: scripting/Scripts.h"
    "command/CmdTypes.cpp: scripting/ValueManager.h"
    "command/EntityFiles.cpp: resources/FileLoader.h"
    "command/EntityFiles.cpp: resources/FileSystem.h"
    "command/EntityFiles.cpp: resources/ResourceManager.h"
    "command/EntityFiles.cpp: resources/ResourceMaster.h"
    "command/EntityFiles.cpp: resources/Resources.h"
    "command/EntityFiles.cpp: scene/Scene.h")

file(GLOB ENGINE_FOLDERS LIST_DIRECTORIES true RELATIVE ${ENGINE_DIR} ${ENGINE_DIR}/*)
list(FILTER ENGINE_FOLDERS EXCLUDE REGEX "\\.")

set(FOUND_PENDING)
set(FAULTS)
foreach(layer ${LAYERS})
    set(allowed ${layer} ${ALLOWED_${layer}})
    file(GLOB units RELATIVE ${ENGINE_DIR} ${ENGINE_DIR}/${layer}/*.h ${ENGINE_DIR}/${layer}/*.cpp)
    foreach(unit ${units})
        file(STRINGS ${ENGINE_DIR}/${unit} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(line ${includes})
            string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
            string(REGEX REPLACE "/.*$" "" folder "${header}")
            if(NOT folder IN_LIST ENGINE_FOLDERS OR folder IN_LIST allowed OR header IN_LIST allowed)
                continue()
            endif()
            set(reach "${unit}: ${header}")
            if(reach IN_LIST PENDING)
                list(APPEND FOUND_PENDING "${reach}")
            else()
                list(APPEND FAULTS "${reach} (${layer}/ may not include ${folder}/)")
            endif()
        endforeach()
    endforeach()
endforeach()

foreach(reach ${PENDING})
    if(NOT reach IN_LIST FOUND_PENDING)
        list(APPEND FAULTS "${reach} is gone: take it off the pending list in LayerCheck.cmake")
    endif()
endforeach()

if(FAULTS)
    list(JOIN FAULTS "\n  " text)
    message(FATAL_ERROR "Layering:\n  ${text}")
endif()
