// Puzzle types: PUZZLETYPEMASTER, one kind of puzzle (its group, its answering mode, its full score, its
// timing and the GUI groups that show it), and their manager PUZZLETYPEMANAGER (type code "PZZL", template
// file "puzzletype"), which also deals the next puzzle type of a match from the play-flow and party tables
// and the media and film-clip rotations.
#pragma once

#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

enum PUZZLE_GROUP
{
    PUZZLE_GROUP_MOVIE_CLIP = 0,
    PUZZLE_GROUP_MEDIA_PUZZLE = 1,
    PUZZLE_GROUP_TEXT_PUZZLE = 2,
};

enum PUZZLE_TYPE
{
    PUZZLE_TYPE_TEXT = 0,
    PUZZLE_TYPE_SILHOUETTE = 1,
    PUZZLE_TYPE_UPON_REFLECTION = 2,
    PUZZLE_TYPE_WHO_AM_I = 3,
    PUZZLE_TYPE_MY_PLAY = 4,
    PUZZLE_TYPE_SEQUENTIALS = 5,
    PUZZLE_TYPE_WHO_SAID_THIS = 6,
    PUZZLE_TYPE_WHATS_MISSING = 7,
    PUZZLE_TYPE_MAVRIS_VISION = 8,
    PUZZLE_TYPE_FINISH_THE_LINE = 9,
    PUZZLE_TYPE_COUNT = 10,
};

enum PZ_INPUT_TYPE
{
    PZ_INPUT_MULTIPLE_CHOICE = 0,
    PZ_INPUT_BUZZ_IN = 1,
    PZ_INPUT_SEQUENTIAL = 2,
};

extern const CMDENUMWORD PUZZLE_GROUPSTRINGS[];
extern const CMDENUMWORD PUZZLE_TYPESTRINGS[];
extern const CMDENUMWORD PZ_INPUT_TYPESTRINGS[];

class PUZZLETYPEMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(PUZZLETYPEMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;

    int GetObjectVersion() override { return 1; }
    // The base's copy, then the thirteen attributes through the setters in table order.
    bool DoCloneAttributes(CMDBASE* source) override;

    virtual void SetPuzzleGroup(int group) { m_group = group; }
    virtual void SetPuzzleType(int type) { m_type = type; }
    virtual void SetInputType(int input) { m_inputType = input; }
    virtual void SetScore(int score) { m_score = score; }
    virtual void SetQuestionLayout(const CONSTANTSTRING<char>& layout) { m_questionLayout = layout; }
    virtual void SetTutorialLayout(const CONSTANTSTRING<char>& layout) { m_tutorialLayout = layout; }
    virtual void SetTitleText(const CONSTANTSTRING<char>& text) { m_titleText = text; }
    virtual void SetTutorialText(const CONSTANTSTRING<char>& text) { m_tutorialText = text; }
    virtual void SetBackground(const CONSTANTSTRING<char>& name) { m_background = name; }
    virtual void SetBackgroundGroup(const CONSTANTSTRING<char>& name) { m_backgroundGroup = name; }
    virtual void SetQuestionTime(float seconds) { m_questionTime = seconds; }
    virtual void SetDelayContent(float seconds) { m_delayContent = seconds; }
    virtual void SetDelayPointsDecrease(float seconds) { m_delayPointsDecrease = seconds; }

    int GetPuzzleGroup() const { return m_group; }
    int GetPuzzleType() const { return m_type; }
    int GetInputType() const { return m_inputType; }
    int GetScore() const { return m_score; }
    const CONSTANTSTRING<char>& GetQuestionLayout() const { return m_questionLayout; }
    const CONSTANTSTRING<char>& GetTutorialLayout() const { return m_tutorialLayout; }
    const CONSTANTSTRING<char>& GetTitleText() const { return m_titleText; }
    const CONSTANTSTRING<char>& GetTutorialText() const { return m_tutorialText; }
    const CONSTANTSTRING<char>& GetBackground() const { return m_background; }
    const CONSTANTSTRING<char>& GetBackgroundGroup() const { return m_backgroundGroup; }
    float GetQuestionTime() const { return m_questionTime; }
    float GetDelayContent() const { return m_delayContent; }
    float GetDelayPointsDecrease() const { return m_delayPointsDecrease; }

private:
    int m_group = PUZZLE_GROUP_MOVIE_CLIP;
    int m_type = PUZZLE_TYPE_TEXT;
    int m_inputType = PZ_INPUT_MULTIPLE_CHOICE;
    int m_score = 2000;
    CONSTANTSTRING<char> m_questionLayout;
    CONSTANTSTRING<char> m_tutorialLayout;
    CONSTANTSTRING<char> m_titleText;
    CONSTANTSTRING<char> m_tutorialText;
    CONSTANTSTRING<char> m_background;
    CONSTANTSTRING<char> m_backgroundGroup;
    float m_questionTime = 20.0f;
    float m_delayContent = 2.0f;
    float m_delayPointsDecrease = 3.0f;
};

// The groups of the nine puzzles of rounds 1 to 3, of the party table, and the two rotations (positions in
// the master list, which the content fills in PUZZLE_TYPE order).
constexpr int PLAY_GAME_FLOW_LENGTH = 9;
constexpr int PARTY_PLAY_GAME_FLOW_LENGTH = 10;
constexpr int RICH_MEDIA_LIST_LENGTH = 8;
constexpr int MEDIA_LIST_LENGTH = 5;

class PUZZLETYPEMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "puzzletype".
    PUZZLETYPEMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // The next puzzle of rounds 1 to 3 (the play-flow index does not wrap: a match uses nine entries).
    PUZZLETYPEMASTER* GetNextPlayPuzzleType();
    // The next puzzle of party play: the party table is walked round and round.
    PUZZLETYPEMASTER* GetNextPartyPlayPuzzleType();
    // The concrete type of a group: Text Puzzle is the master at position 0; a media or film-clip puzzle is
    // the next of its rotation. A position past the master list, or another group, gives none (the rotation
    // still advances). A rotation position outside its table starts the rotation again from its first entry.
    PUZZLETYPEMASTER* CicleInPuzzle(int group);
    // The first master of that type; none is logged.
    PUZZLETYPEMASTER* GetPuzzleType(int type);
    // The master at that position of the list, or none.
    PUZZLETYPEMASTER* MasterAt(int position) const;

    static const int playGameFlow[PLAY_GAME_FLOW_LENGTH];
    static const int partyPlayGameFlow[PARTY_PLAY_GAME_FLOW_LENGTH];
    static const int richMediaList[RICH_MEDIA_LIST_LENGTH];
    static const int mediaList[MEDIA_LIST_LENGTH];

    static int m_playIndex;
    static int m_partyPlayIndex;
    // The rotations' positions carry on from match to match: the save record keeps them, and its load refuses
    // a record whose position lies outside its table.
    static int m_richMediaIndex;
    static int m_mediaIndex;
};

extern int CMDTYPE_PUZZLETYPEMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(PUZZLETYPE)
