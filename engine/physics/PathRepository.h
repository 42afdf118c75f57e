// Path repositories: one file that defines many paths at once, each a list of sampled positions. The manager
// PATHREPOSITORYMANAGER (type code "PARE") holds the repository masters; loading one reads its file (the
// binary form "data/art/<file>.bin", else the text form "data/art/<file>") and creates or refills, for each
// path in it, the path master of that name. The readers work on a whole-file buffer, every count bounded by
// it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/vector.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

// What a repository file holds.
struct PATHREPOSITORYFILE
{
    struct PATH
    {
        std::string m_name;
        std::vector<VECTOR3> m_positions;
    };
    int m_frameDelta = 1;
    int m_frames = 0;
    bool m_paramLength = false;
    std::vector<PATH> m_paths;
};

// The binary form (big-endian header and counts, little-endian coordinates). The paths whose records lie
// whole in the buffer; false (logged) when a record is cut. `fileName` names the file in the messages.
bool ReadPathRepositoryBinary(const unsigned char* data, size_t size, const char* fileName,
                              PATHREPOSITORYFILE& file);
// The text form, with its messages; the paths completed before the file ends.
void ReadPathRepositoryText(const char* text, size_t size, const char* fileName, PATHREPOSITORYFILE& file);

class PATHREPOSITORYMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PATHREPOSITORYMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;

    // Reads the file and fills the paths it names; nothing without a file name.
    void OnLoad() override;
    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }

    // Only stores the name.
    virtual void SetFileName(const CONSTANTSTRING<char>& name) { m_fileName = name; }
    const CONSTANTSTRING<char>& GetFileName() const { return m_fileName; }

    // False when the binary file is missing or cannot be opened; true once read.
    bool LoadBinary();

private:
    // Creates or refills the path masters of the file.
    void FillPaths(const PATHREPOSITORYFILE& file);

    CONSTANTSTRING<char> m_fileName;
};

class PATHREPOSITORYMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "pathrepository".
    PATHREPOSITORYMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    void Step() override {}
    int GetMastersCmdTypeToSave() override;
};

KORVAN_RESOURCEMANAGER_EXTERN(PATHREPOSITORY)
