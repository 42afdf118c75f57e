// The record of one entry of a dependency walk (CMDBASE::FindObjectDependencies).
#pragma once

#include <string>

class CMDBASE;

struct ENTITYDATA
{
    int m_tag;
    CMDBASE* m_object;
    std::string m_name;
    int m_depth;
};
