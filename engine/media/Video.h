// Film clips: the film masters, and their manager VIDEOMANAGER (type code "VIDE"):
// the least the resource root needs of the kind so far.
#pragma once

#include <atomic>

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class VIDEOMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(VIDEOMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class VIDEOMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "video".
    VIDEOMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;

    // Set when the disc came back after a drive fault (on the reading thread): the film player restarts a
    // playing clip with sound.
    static std::atomic<int> s_resetVideo;
};

KORVAN_RESOURCEMANAGER_EXTERN(VIDEO)
