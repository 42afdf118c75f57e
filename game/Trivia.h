// Trivia questions: the trivia masters, and their manager TRIVIAMANAGER (type code "TRIV"):
// the least the resource root needs of the kind so far.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class TRIVIAMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(TRIVIAMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
};

class TRIVIAMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "trivia".
    TRIVIAMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
};

extern int CMDTYPE_TRIVIAMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(TRIVIA)
