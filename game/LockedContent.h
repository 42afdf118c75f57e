// Bonus packs: the locked-content masters LOCKEDCONTENTMASTER (an unlock score and an image folder; the
// pack's images are the shader and decal masters named below "bonus/" + the folder, one of them, named with
// "/icon", the pack's icon) and their manager LOCKEDCONTENTMANAGER (type code "LKDC"), which keeps the pack
// list ordered by unlock score and the accumulated score the bonus screens last took note of.
#pragma once

#include <vector>

#include "materials/TextureDesc.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

// One image of a pack: its shader master and the decal master of the same name.
struct LCMLIST
{
    RESOURCEMASTER* m_shader = nullptr;
    RESOURCEMASTER* m_decal = nullptr;
};

class LOCKEDCONTENTMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(LOCKEDCONTENTMASTER, RESOURCEMASTER)

public:
    // The icon's index.
    static constexpr int ICON = -1;

    using RESOURCEMASTER::RESOURCEMASTER;

    int GetObjectVersion() override { return 1; }
    // The base's copy, then the unlock score and the folder.
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void SetUnlockScore(int score) { m_unlockScore = score; }
    // Blanks at both ends are removed.
    virtual void SetImageFolder(const CONSTANTSTRING<char>& folder);
    // Finds the pack's icon and images among the shader masters.
    virtual void OnAllPrecacheLoaded();

    int GetUnlockScore() const { return m_unlockScore; }
    const CONSTANTSTRING<char>& GetImageFolder() const { return m_imageFolder; }
    int GetImageCount() const { return static_cast<int>(m_images.size()); }

    // The shader of the icon (-1) or an image, frame 0; empty for another index or a missing icon.
    TEXTUREDESC GetTextureDesc(int index) const;
    // Releases the pack's images, then loads the decal of the icon (-1) or of an image ahead of use.
    void PrecacheTexture(int index);
    // Whether the decal of the icon (-1) or of an image is loaded; false for a missing one.
    bool IsTexturePrecached(int index) const;
    // Removes the copies of every image's and the icon's decal that no one uses, then the unused meshes.
    void UnloadTextures();

private:
    // The icon (-1) or an image, or null.
    const LCMLIST* Image(int index) const;

    int m_unlockScore = 0;
    CONSTANTSTRING<char> m_imageFolder;
    std::vector<LCMLIST> m_images;
    LCMLIST m_icon;
};

class LOCKEDCONTENTMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "lockedcontent".
    LOCKEDCONTENTMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // No pack list until the start-up precache has ended.
    void Init() override;

    // The end of the start-up precache: the acknowledged score -1, the pack list rebuilt by ascending unlock
    // score (one pack per score, the first met), then each pack finds its images.
    virtual void OnAllPrecacheLoaded();
    // Whether a listed pack opens above the acknowledged score and at most at the new score.
    bool CheckContentUnlocked(int newScore) const;

    int GetPackCount() const { return static_cast<int>(m_packs.size()); }
    // The pack at a position of the list, or null.
    LOCKEDCONTENTMASTER* GetPack(int pack) const;
    int GetAcknowledgedScore() const { return m_acknowledgedScore; }
    void SetAcknowledgedScore(int score) { m_acknowledgedScore = score; }

private:
    std::vector<LOCKEDCONTENTMASTER*> m_packs;
    int m_acknowledgedScore = -1;
};

extern int CMDTYPE_LOCKEDCONTENTMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(LOCKEDCONTENT)
