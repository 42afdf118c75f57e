// The puzzle types manager and its masters.
#include "game/PuzzleType.h"

#include "foundation/Log.h"

// Defines the puzzle type templates and deals the one that comes next in a match. A flow table
// gives a puzzle group, CicleInPuzzle turns the group into a position, and MasterAt walks the
// master list to it. Media and film-clip puzzles take their position from a rotation table, and
// each deal moves the static indices on. Because the tables hold positions and not names, the
// order of the master list decides what is dealt. GetPuzzleType searches by attribute instead and
// moves nothing.
const CMDENUMWORD PUZZLE_GROUPSTRINGS[] = {"Movie Clip", "Media Puzzle", "Text Puzzle", ""};
// The words stand in PUZZLE_TYPE order, so a word's place is its enum value: "Sequentials" is the
// sixth word, index 5, which is PUZZLE_TYPE_SEQUENTIALS. A new type needs its word at the matching
// place.
const CMDENUMWORD PUZZLE_TYPESTRINGS[] = {
    "Text",          "Silhouette",     "Upon Reflection", "Who Am I",        "My Play", "Sequentials",
    "Who Said This", "What's Missing", "Mavris Vision",   "Finish The Line", ""};
const CMDENUMWORD PZ_INPUT_TYPESTRINGS[] = {"Multiple Choice", "Buzz In", "Sequential", ""};

KORVAN_CMD_DEFINE_TYPE_ID(PUZZLETYPEMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(PUZZLETYPEMASTER, RESOURCEMASTER)

using PZ = PUZZLETYPEMASTER;
CMDINFO PZ::_CMD_PUZZLETYPEMASTER[] = {KORVAN_CMD_END_ROW};
ATTINFO PZ::_ATT_PUZZLETYPEMASTER[] = {
    AttEnumRow("PuzzleGroup", PUZZLE_GROUPSTRINGS, &PZ::GetPuzzleGroup, &PZ::SetPuzzleGroup),
    AttEnumRow("PuzzleType", PUZZLE_TYPESTRINGS, &PZ::GetPuzzleType, &PZ::SetPuzzleType),
    AttEnumRow("InputType", PZ_INPUT_TYPESTRINGS, &PZ::GetInputType, &PZ::SetInputType),
    AttRow<ATTTYPE_INT>("Score", &PZ::GetScore, &PZ::SetScore),
    AttRow<ATTTYPE_STRING>("QuestionLayout", &PZ::GetQuestionLayout, &PZ::SetQuestionLayout),
    AttRow<ATTTYPE_STRING>("TutorialLayout", &PZ::GetTutorialLayout, &PZ::SetTutorialLayout),
    AttRow<ATTTYPE_STRING>("TitleText", &PZ::GetTitleText, &PZ::SetTitleText),
    AttRow<ATTTYPE_STRING>("TutorialText", &PZ::GetTutorialText, &PZ::SetTutorialText),
    AttRow<ATTTYPE_STRING>("Background", &PZ::GetBackground, &PZ::SetBackground),
    AttRow<ATTTYPE_STRING>("BackgroundGroup", &PZ::GetBackgroundGroup, &PZ::SetBackgroundGroup),
    AttRow<ATTTYPE_FLOAT>("QuestionTime", &PZ::GetQuestionTime, &PZ::SetQuestionTime),
    AttRow<ATTTYPE_FLOAT>("DelayContent", &PZ::GetDelayContent, &PZ::SetDelayContent),
    AttRow<ATTTYPE_FLOAT>("DelayPointsDecrease", &PZ::GetDelayPointsDecrease, &PZ::SetDelayPointsDecrease),
    KORVAN_ATT_END_ROW,
};

bool PUZZLETYPEMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<PUZZLETYPEMASTER*>(source);
    // A source of another type fails the clone, but the base's part has already been copied by
    // then.
    if (!other)
        return false;
    SetPuzzleGroup(other->GetPuzzleGroup());
    SetPuzzleType(other->GetPuzzleType());
    SetInputType(other->GetInputType());
    SetScore(other->GetScore());
    SetQuestionLayout(other->GetQuestionLayout());
    SetTutorialLayout(other->GetTutorialLayout());
    SetTitleText(other->GetTitleText());
    SetTutorialText(other->GetTutorialText());
    SetBackground(other->GetBackground());
    SetBackgroundGroup(other->GetBackgroundGroup());
    SetQuestionTime(other->GetQuestionTime());
    SetDelayContent(other->GetDelayContent());
    SetDelayPointsDecrease(other->GetDelayPointsDecrease());
    return true;
}

// Holds four media, three text and two film-clip entries. One full match therefore moves the media
// rotation on by four of its eight places, and two matches go once round it.
const int PUZZLETYPEMANAGER::playGameFlow[PLAY_GAME_FLOW_LENGTH] = {
    PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_TEXT_PUZZLE, PUZZLE_GROUP_MOVIE_CLIP,
    PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_TEXT_PUZZLE, PUZZLE_GROUP_MEDIA_PUZZLE,
    PUZZLE_GROUP_MOVIE_CLIP,   PUZZLE_GROUP_TEXT_PUZZLE, PUZZLE_GROUP_MEDIA_PUZZLE};
// The same run as playGameFlow with one more text puzzle at the end, so a wrap goes from text to
// media.
const int PUZZLETYPEMANAGER::partyPlayGameFlow[PARTY_PLAY_GAME_FLOW_LENGTH] = {
    PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_TEXT_PUZZLE,  PUZZLE_GROUP_MOVIE_CLIP, PUZZLE_GROUP_MEDIA_PUZZLE,
    PUZZLE_GROUP_TEXT_PUZZLE,  PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_MOVIE_CLIP, PUZZLE_GROUP_TEXT_PUZZLE,
    PUZZLE_GROUP_MEDIA_PUZZLE, PUZZLE_GROUP_TEXT_PUZZLE};
// Repeats set how often a type comes up: position 5 fills three of the eight places and position 1
// fills two. Position 0 is in neither rotation, as the text group uses it directly.
const int PUZZLETYPEMANAGER::richMediaList[RICH_MEDIA_LIST_LENGTH] = {5, 8, 9, 1, 5, 4, 5, 1};
const int PUZZLETYPEMANAGER::mediaList[MEDIA_LIST_LENGTH] = {6, 3, 2, 6, 7};

// Nothing in this class sets this index back to 0, so whoever starts a new match has to.
int PUZZLETYPEMANAGER::m_playIndex = 0;
int PUZZLETYPEMANAGER::m_partyPlayIndex = 0;
// Match play and party play both draw on the two rotation indices through CicleInPuzzle, so a
// puzzle dealt in one mode moves the other mode on too.
int PUZZLETYPEMANAGER::m_richMediaIndex = 0;
int PUZZLETYPEMANAGER::m_mediaIndex = 0;

KORVAN_RESOURCEMANAGER_DEFINE(PUZZLETYPE)

PUZZLETYPEMANAGER::PUZZLETYPEMANAGER()
{
    SetTemplateName("PUZZLETYPE");
}

RESOURCEMASTER* PUZZLETYPEMANAGER::NewMaster(const char* name)
{
    return new PUZZLETYPEMASTER(this, name);
}

const char* PUZZLETYPEMANAGER::GetResourceTypeCode()
{
    return "PZZL";
}

int PUZZLETYPEMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_PUZZLETYPEMASTERId;
}

PUZZLETYPEMASTER* PUZZLETYPEMANAGER::MasterAt(int position) const
{
    if (position < 0)
        return nullptr;
    RESOURCEMASTER* master = GetFirstMaster();
    for (int i = 0; master && i < position; ++i)
        master = master->GetNextMaster();
    // The cast is unchecked and relies on NewMaster creating nothing but PUZZLETYPEMASTER objects
    // for this list.
    return static_cast<PUZZLETYPEMASTER*>(master);
}

PUZZLETYPEMASTER* PUZZLETYPEMANAGER::GetNextPlayPuzzleType()
{
    // The ninth deal reads entry 8 and leaves the index at 9, so a tenth is logged and gives null.
    if (m_playIndex < 0 || m_playIndex >= PLAY_GAME_FLOW_LENGTH)
    {
        LOG::e("GetNextPlayPuzzleType> play index %d past the play flow", m_playIndex);
        return nullptr;
    }
    return CicleInPuzzle(playGameFlow[m_playIndex++]);
}

PUZZLETYPEMASTER* PUZZLETYPEMANAGER::GetNextPartyPlayPuzzleType()
{
    // The index is public and can be set from outside, so it is checked before it reaches the
    // table.
    if (m_partyPlayIndex < 0 || m_partyPlayIndex >= PARTY_PLAY_GAME_FLOW_LENGTH)
        m_partyPlayIndex = 0;
    int group = partyPlayGameFlow[m_partyPlayIndex];
    // Wrapping straight after the step keeps the stored index inside the table: from 9 it becomes
    // 10, which is above 9, and returns to 0.
    if (++m_partyPlayIndex > PARTY_PLAY_GAME_FLOW_LENGTH - 1)
        m_partyPlayIndex = 0;
    return CicleInPuzzle(group);
}

PUZZLETYPEMASTER* PUZZLETYPEMANAGER::CicleInPuzzle(int group)
{
    switch (group)
    {
    case PUZZLE_GROUP_TEXT_PUZZLE:
        return MasterAt(0);
    case PUZZLE_GROUP_MEDIA_PUZZLE:
    {
        if (m_richMediaIndex < 0 || m_richMediaIndex >= RICH_MEDIA_LIST_LENGTH)
            m_richMediaIndex = 0;
        int position = richMediaList[m_richMediaIndex];
        // From index 7 the position is 1 and the index goes to 8, then to 0, so the next media
        // puzzle is position 5. The index has moved even if MasterAt then finds no master.
        if (++m_richMediaIndex > RICH_MEDIA_LIST_LENGTH - 1)
            m_richMediaIndex = 0;
        return MasterAt(position);
    }
    case PUZZLE_GROUP_MOVIE_CLIP:
    {
        if (m_mediaIndex < 0 || m_mediaIndex >= MEDIA_LIST_LENGTH)
            m_mediaIndex = 0;
        // Starting from index 0, five film-clip deals give positions 6, 3, 2, 6 and 7.
        int position = mediaList[m_mediaIndex];
        if (++m_mediaIndex > MEDIA_LIST_LENGTH - 1)
            m_mediaIndex = 0;
        return MasterAt(position);
    }
    default:
        return nullptr;
    }
}

PUZZLETYPEMASTER* PUZZLETYPEMANAGER::GetPuzzleType(int type)
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
    {
        auto* puzzle = static_cast<PUZZLETYPEMASTER*>(master);
        // Compares the type attribute, not the list position. When two masters share a type, the
        // earlier one in the list wins.
        if (puzzle->GetPuzzleType() == type)
            return puzzle;
    }
    LOG::e("The Puzzle Type you are looking for doesn't exist");
    return nullptr;
}
