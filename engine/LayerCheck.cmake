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

file(GLOB ENGINE_FOLDERS LIST_DIRECTORIES true RELATIVE ${ENGINE_DIR} ${ENGINE_DIR}/*)
list(FILTER ENGINE_FOLDERS EXCLUDE REGEX "\\.")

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
            list(APPEND FAULTS "${unit}: ${header} (${layer}/ may not include ${folder}/)")
        endforeach()
    endforeach()
endforeach()

if(FAULTS)
    list(JOIN FAULTS "\n  " text)
    message(FATAL_ERROR "Layering:\n  ${text}")
endif()
