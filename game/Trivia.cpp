// The trivia questions manager and its masters.
#include "game/Trivia.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "foundation/Log.h"
#include "scripting/KernelCommands.h"
#include "game/AskedQuestions.h"
#include "media/Video.h"

namespace Att
{
// Each pool is asked for by the size of its record, so a record has to be taken and given back
// under the same type.
KORVANPOOL* TRIVIAMASTER_Silhouette::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_Silhouette));
KORVANPOOL* TRIVIAMASTER_UponReflection::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_UponReflection));
KORVANPOOL* TRIVIAMASTER_WhoAmI::myPool = BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_WhoAmI));
KORVANPOOL* TRIVIAMASTER_MyPlay::myPool = BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_MyPlay));
KORVANPOOL* TRIVIAMASTER_Sequentials::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_Sequentials));
KORVANPOOL* TRIVIAMASTER_WhatMissing::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_WhatMissing));
KORVANPOOL* TRIVIAMASTER_MavrisVision::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_MavrisVision));
KORVANPOOL* TRIVIAMASTER_FinishTheLine::myPool =
    BoostPoolManager::Get().GetPool(sizeof(TRIVIAMASTER_FinishTheLine));
} // namespace Att

namespace
{
using namespace Att;

// The pool gives raw memory, so the record is constructed in place; that is what sets a sequence's
// orders to 1, 2, 3. Null when the pool has no memory to give.
template <class RECORD> void* NewRecord()
{
    void* block = RECORD::myPool->malloc();
    return block ? new (block) RECORD() : nullptr;
}

// A void pointer does not know its type: RECORD must be the type the block was made as, since it
// picks both the destructor and the pool. The destructor runs first, while the memory is still the
// record's.
template <class RECORD> void FreeRecord(void* record)
{
    static_cast<RECORD*>(record)->~RECORD();
    RECORD::myPool->free(record);
}

// The media record a type carries: none for Text and Who Said This.
void* NewMediaRecord(int type)
{
    // The cases must match those of FreeMediaRecord, and the record made for a type must be the
    // one the accessors ask Media for. A new type with media needs all three.
    switch (type)
    {
    case PUZZLE_TYPE_SILHOUETTE:
        return NewRecord<TRIVIAMASTER_Silhouette>();
    case PUZZLE_TYPE_UPON_REFLECTION:
        return NewRecord<TRIVIAMASTER_UponReflection>();
    case PUZZLE_TYPE_WHO_AM_I:
        return NewRecord<TRIVIAMASTER_WhoAmI>();
    case PUZZLE_TYPE_MY_PLAY:
        return NewRecord<TRIVIAMASTER_MyPlay>();
    case PUZZLE_TYPE_SEQUENTIALS:
        return NewRecord<TRIVIAMASTER_Sequentials>();
    case PUZZLE_TYPE_WHATS_MISSING:
        return NewRecord<TRIVIAMASTER_WhatMissing>();
    case PUZZLE_TYPE_MAVRIS_VISION:
        return NewRecord<TRIVIAMASTER_MavrisVision>();
    case PUZZLE_TYPE_FINISH_THE_LINE:
        return NewRecord<TRIVIAMASTER_FinishTheLine>();
    default:
        return nullptr;
    }
}

void FreeMediaRecord(int type, void* record)
{
    // Null is normal here: a type without media, a record the pool could not supply, or media
    // already freed.
    if (!record)
        return;
    switch (type)
    {
    case PUZZLE_TYPE_SILHOUETTE:
        FreeRecord<TRIVIAMASTER_Silhouette>(record);
        break;
    case PUZZLE_TYPE_UPON_REFLECTION:
        FreeRecord<TRIVIAMASTER_UponReflection>(record);
        break;
    case PUZZLE_TYPE_WHO_AM_I:
        FreeRecord<TRIVIAMASTER_WhoAmI>(record);
        break;
    case PUZZLE_TYPE_MY_PLAY:
        FreeRecord<TRIVIAMASTER_MyPlay>(record);
        break;
    case PUZZLE_TYPE_SEQUENTIALS:
        FreeRecord<TRIVIAMASTER_Sequentials>(record);
        break;
    case PUZZLE_TYPE_WHATS_MISSING:
        FreeRecord<TRIVIAMASTER_WhatMissing>(record);
        break;
    case PUZZLE_TYPE_MAVRIS_VISION:
        FreeRecord<TRIVIAMASTER_MavrisVision>(record);
        break;
    case PUZZLE_TYPE_FINISH_THE_LINE:
        FreeRecord<TRIVIAMASTER_FinishTheLine>(record);
        break;
    default:
        break;
    }
}

// The getters return references, so the empty answer for a question of another type has to be an
// object that outlives the call. These two serve as that answer for names and for texts.
const CONSTANTSTRING<char> NO_NAME;
const CONSTANTSTRING<wchar_t> NO_TEXT;
} // namespace

KORVAN_CMD_DEFINE_TYPE_ID(TRIVIAMASTER)
KORVAN_CMD_DEFINE_ABSTRACT(TRIVIAMASTER, RESOURCEMASTER)

using TQ = TRIVIAMASTER;
CMDINFO TQ::_CMD_TRIVIAMASTER[] = {KORVAN_CMD_END_ROW};
// PuzzleType stands before the media rows because a media setter does nothing until the question
// has the matching type; attributes applied in table order therefore find their record in place.
ATTINFO TQ::_ATT_TRIVIAMASTER[] = {
    AttRow<ATTTYPE_UNICODESTRING>("Question", &TQ::GetQuestion, &TQ::SetQuestion),
    AttRow<ATTTYPE_UNICODESTRING>("RealAnswer", &TQ::GetRealAnswer, &TQ::SetRealAnswer),
    AttRow<ATTTYPE_UNICODESTRING>("FalseAnswer1", &TQ::GetFalseAnswer1, &TQ::SetFalseAnswer1),
    AttRow<ATTTYPE_UNICODESTRING>("FalseAnswer2", &TQ::GetFalseAnswer2, &TQ::SetFalseAnswer2),
    AttRow<ATTTYPE_UNICODESTRING>("FalseAnswer3", &TQ::GetFalseAnswer3, &TQ::SetFalseAnswer3),
    AttEnumRow("PuzzleType", PUZZLE_TYPESTRINGS, &TQ::GetPuzzleType, &TQ::SetPuzzleType),
    AttRow<ATTTYPE_STRING>("Silhouette", &TQ::GetSilhouette, &TQ::SetSilhouette),
    AttRow<ATTTYPE_STRING>("WhatsMissing", &TQ::GetWhatsMissing, &TQ::SetWhatsMissing),
    AttRow<ATTTYPE_STRING>("VideoUponReflexion", &TQ::GetVideoUponReflexion, &TQ::SetVideoUponReflexion),
    AttRow<ATTTYPE_STRING>("VideoSEQ", &TQ::GetVideoSEQ, &TQ::SetVideoSEQ),
    AttRow<ATTTYPE_INT>("Order1", &TQ::GetOrder1, &TQ::SetOrder1),
    AttRow<ATTTYPE_INT>("Order2", &TQ::GetOrder2, &TQ::SetOrder2),
    AttRow<ATTTYPE_INT>("Order3", &TQ::GetOrder3, &TQ::SetOrder3),
    AttRow<ATTTYPE_STRING>("Video", &TQ::GetVideo, &TQ::SetVideo),
    AttRow<ATTTYPE_STRING>("FirstVideo", &TQ::GetFirstVideo, &TQ::SetFirstVideo),
    AttRow<ATTTYPE_STRING>("SecondVideo", &TQ::GetSecondVideo, &TQ::SetSecondVideo),
    AttRow<ATTTYPE_UNICODESTRING>("Tip1", &TQ::GetTip1, &TQ::SetTip1),
    AttRow<ATTTYPE_UNICODESTRING>("Tip2", &TQ::GetTip2, &TQ::SetTip2),
    AttRow<ATTTYPE_UNICODESTRING>("Tip3", &TQ::GetTip3, &TQ::SetTip3),
    AttRow<ATTTYPE_STRING>("VideoMavrisVision", &TQ::GetVideoMavrisVision, &TQ::SetVideoMavrisVision),
    KORVAN_ATT_END_ROW,
};

TRIVIAMASTER::~TRIVIAMASTER()
{
    // The record hangs on a void pointer, which no member destructor would release.
    FreeMedia();
}

void TRIVIAMASTER::FreeMedia()
{
    // m_type must still be the type the record was made for, as it selects how the record is
    // destroyed.
    FreeMediaRecord(m_media.m_type, m_media.m_group);
    // Cleared so that a second call, such as the destructor's, finds nothing to free.
    m_media.m_group = nullptr;
}

void TRIVIAMASTER::SetPuzzleType(int type)
{
    // Going on with an equal type would swap a filled record for an empty one and lose its clips,
    // orders or tips.
    if (type == m_media.m_type)
        return;
    // The old record goes while m_type still names its kind. From Silhouette to My Play, the
    // Silhouette record is freed first, then the type changes and an empty My Play record is made.
    FreeMedia();
    m_media.m_type = type;
    m_media.m_group = NewMediaRecord(type);
}

CONSTANTSTRING<wchar_t> TRIVIAMASTER::GetAnswer(int index) const
{
    switch (index)
    {
    case 0:
        return m_realAnswer;
    case 1:
    case 2:
    case 3:
        // Wrong answers count from 1 and the array from 0: index 2 reads m_falseAnswers[1].
        return m_falseAnswers[index - 1];
    default:
        // This text is a temporary, which is why the method returns by value and not by reference
        // like the other getters.
        return CONSTANTSTRING<wchar_t>(L"ERROR");
    }
}

// Defines the setter and getter of one name attribute. Both go through Media, which gives null
// unless the question has the type TYPE: the setter then drops the value and the getter returns
// NO_NAME.
#define KORVAN_TRIVIA_CLIP(NAME, RECORD, TYPE, FIELD)                                                        \
    void TRIVIAMASTER::Set##NAME(const CONSTANTSTRING<char>& clip)                                           \
    {                                                                                                        \
        if (auto* record = Media<RECORD>(TYPE))                                                              \
            record->FIELD = clip;                                                                            \
    }                                                                                                        \
    const CONSTANTSTRING<char>& TRIVIAMASTER::Get##NAME() const                                              \
    {                                                                                                        \
        const auto* record = Media<RECORD>(TYPE);                                                            \
        return record ? record->FIELD : NO_NAME;                                                             \
    }

// RECORD and TYPE in a row must belong together as in NewMediaRecord. Media checks the type number
// and then casts the void pointer, so a mismatched pair would compile and read the wrong record.
// Finish The Line has two rows because its one record holds two clips.
KORVAN_TRIVIA_CLIP(Silhouette, TRIVIAMASTER_Silhouette, PUZZLE_TYPE_SILHOUETTE, m_clip)
KORVAN_TRIVIA_CLIP(WhatsMissing, TRIVIAMASTER_WhatMissing, PUZZLE_TYPE_WHATS_MISSING, m_clip)
KORVAN_TRIVIA_CLIP(VideoUponReflexion, TRIVIAMASTER_UponReflection, PUZZLE_TYPE_UPON_REFLECTION, m_clip)
KORVAN_TRIVIA_CLIP(VideoSEQ, TRIVIAMASTER_Sequentials, PUZZLE_TYPE_SEQUENTIALS, m_name)
KORVAN_TRIVIA_CLIP(Video, TRIVIAMASTER_MyPlay, PUZZLE_TYPE_MY_PLAY, m_clip)
KORVAN_TRIVIA_CLIP(FirstVideo, TRIVIAMASTER_FinishTheLine, PUZZLE_TYPE_FINISH_THE_LINE, m_firstClip)
KORVAN_TRIVIA_CLIP(SecondVideo, TRIVIAMASTER_FinishTheLine, PUZZLE_TYPE_FINISH_THE_LINE, m_secondClip)
KORVAN_TRIVIA_CLIP(VideoMavrisVision, TRIVIAMASTER_MavrisVision, PUZZLE_TYPE_MAVRIS_VISION, m_clip)
#undef KORVAN_TRIVIA_CLIP

int TRIVIAMASTER::Order(int index) const
{
    // The index is not checked; the callers GetOrder1 to GetOrder3 pass 0 to 2. Image numbers
    // start at 1, so 0 can't be mistaken for an item.
    const auto* record = Media<TRIVIAMASTER_Sequentials>(PUZZLE_TYPE_SEQUENTIALS);
    return record ? record->m_orders[index] : 0;
}

void TRIVIAMASTER::SetOrder(int index, int order)
{
    if (auto* record = Media<TRIVIAMASTER_Sequentials>(PUZZLE_TYPE_SEQUENTIALS))
        record->m_orders[index] = order;
}

void TRIVIAMASTER::SetOrder1(int order)
{
    // The attribute names count from 1, the array from 0.
    SetOrder(0, order);
}
void TRIVIAMASTER::SetOrder2(int order)
{
    SetOrder(1, order);
}
void TRIVIAMASTER::SetOrder3(int order)
{
    SetOrder(2, order);
}

const CONSTANTSTRING<wchar_t>& TRIVIAMASTER::Tip(int index) const
{
    // The reference points into the media record, so it must not be kept across a change of puzzle
    // type, which frees that record.
    const auto* record = Media<TRIVIAMASTER_WhoAmI>(PUZZLE_TYPE_WHO_AM_I);
    return record ? record->m_tips[index] : NO_TEXT;
}

void TRIVIAMASTER::SetTip(int index, const CONSTANTSTRING<wchar_t>& tip)
{
    if (auto* record = Media<TRIVIAMASTER_WhoAmI>(PUZZLE_TYPE_WHO_AM_I))
        record->m_tips[index] = tip;
}

void TRIVIAMASTER::SetTip1(const CONSTANTSTRING<wchar_t>& tip)
{
    SetTip(0, tip);
}
void TRIVIAMASTER::SetTip2(const CONSTANTSTRING<wchar_t>& tip)
{
    SetTip(1, tip);
}
void TRIVIAMASTER::SetTip3(const CONSTANTSTRING<wchar_t>& tip)
{
    SetTip(2, tip);
}

bool TRIVIAMASTER::DoCloneAttributes(CMDBASE* source)
{
    if (!RESOURCEMASTER::DoCloneAttributes(source))
        return false;
    auto* other = dynamic_cast<TRIVIAMASTER*>(source);
    if (!other)
        return false;
    SetQuestion(other->GetQuestion());
    SetRealAnswer(other->GetRealAnswer());
    SetFalseAnswer1(other->GetFalseAnswer1());
    SetFalseAnswer2(other->GetFalseAnswer2());
    SetFalseAnswer3(other->GetFalseAnswer3());
    // The type has to be set before any media: it makes the record the setters below write into.
    // Cloning a My Play question onto a Text one first makes the My Play record, then SetVideo
    // fills it.
    SetPuzzleType(other->GetPuzzleType());
    // Just the attributes of the source's own type are copied; the others would read as empty
    // there and be ignored here.
    switch (other->GetPuzzleType())
    {
    case PUZZLE_TYPE_SILHOUETTE:
        SetSilhouette(other->GetSilhouette());
        break;
    case PUZZLE_TYPE_WHATS_MISSING:
        SetWhatsMissing(other->GetWhatsMissing());
        break;
    case PUZZLE_TYPE_UPON_REFLECTION:
        SetVideoUponReflexion(other->GetVideoUponReflexion());
        break;
    case PUZZLE_TYPE_SEQUENTIALS:
        SetVideoSEQ(other->GetVideoSEQ());
        SetOrder1(other->GetOrder1());
        SetOrder2(other->GetOrder2());
        SetOrder3(other->GetOrder3());
        break;
    case PUZZLE_TYPE_MY_PLAY:
        SetVideo(other->GetVideo());
        break;
    case PUZZLE_TYPE_FINISH_THE_LINE:
        SetFirstVideo(other->GetFirstVideo());
        SetSecondVideo(other->GetSecondVideo());
        break;
    case PUZZLE_TYPE_WHO_AM_I:
        SetTip1(other->GetTip1());
        SetTip2(other->GetTip2());
        SetTip3(other->GetTip3());
        break;
    case PUZZLE_TYPE_MAVRIS_VISION:
        SetVideoMavrisVision(other->GetVideoMavrisVision());
        break;
    default:
        break;
    }
    return true;
}

KORVAN_RESOURCEMANAGER_DEFINE(TRIVIA)

TRIVIAMANAGER::TRIVIAMANAGER()
{
    SetTemplateName("TRIVIA");
}

RESOURCEMASTER* TRIVIAMANAGER::NewMaster(const char* name)
{
    // GetFirstMaster's list is cast to TRIVIAMASTER without a check elsewhere in this class, so
    // the masters made here must stay of that type or derive from it.
    return new TRIVIAMASTER(this, name);
}

const char* TRIVIAMANAGER::GetResourceTypeCode()
{
    return "TRIV";
}

int TRIVIAMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_TRIVIAMASTERId;
}

void TRIVIAMANAGER::GetAvailableQuestionsList(int type, std::vector<TRIVIAMASTER*>& list,
                                              const ASKEDQUESTIONS& asked)
{
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
    {
        auto* question = static_cast<TRIVIAMASTER*>(master);
        // Matches are added to whatever the list already holds; a caller wanting just these passes
        // an empty list.
        if (question->GetPuzzleType() == type && !asked.Contains(type, question->GetIndexId()))
            list.push_back(question);
    }
}

TRIVIAMASTER* TRIVIAMANAGER::GetRandomQuestion(int type, ASKEDQUESTIONS& asked)
{
    std::vector<TRIVIAMASTER*> candidates;
    GetAvailableQuestionsList(type, candidates, asked);
    // An empty result has two causes. A non-zero asked count means the type may just be used up,
    // so its list is cleared and searched again; with a count of 0 there is nothing to clear and
    // the error below follows.
    if (candidates.empty() && asked.Count(type) > 0)
    {
        LOG::w("GetRandomQuestion> every question of type %d asked: its asked list starts again", type);
        asked.Clear(type);
        // The candidates are still empty here, so this second search adds no question twice.
        GetAvailableQuestionsList(type, candidates, asked);
    }
    if (candidates.empty())
    {
        LOG::e("GetRandomQuestion> no question of type %d in the content", type);
        return nullptr;
    }
    size_t n = candidates.size();
    // Scales the random number to an index: with 5 candidates, 16384 / 32768.0 * 5 is 2.5, cut to
    // 2. A single candidate uses up no random number.
    size_t index =
        n == 1 ? 0 : static_cast<size_t>(KERNELCOMMANDSUTIL::NextRandom() / 32768.0 * static_cast<double>(n));
    // The limit keeps the index in the list should the scaled value reach n. The drawn question is
    // not marked as asked here; that is left to the caller.
    return candidates[index < n ? index : n - 1];
}

void TRIVIAMANAGER::ChangeVideoSKU(int width, int height)
{
    if (!g_VIDEOManager)
        return;
    // Attributes are set from text, so the sizes are written out once for all films. The longest
    // 32-bit int takes 11 characters and the terminator, which fits in 16.
    char widthText[16], heightText[16];
    std::snprintf(widthText, sizeof widthText, "%d", width);
    std::snprintf(heightText, sizeof heightText, "%d", height);
    auto resize = [&](const CONSTANTSTRING<char>& clip)
    {
        // A question whose clip was never set, or whose record is absent, gives an empty name.
        if (clip.S()[0] == 0)
            return;
        RESOURCEMASTER* film = g_VIDEOManager->FindMaster(clip.S());
        if (!film)
            return;
        // The attributes are looked up by name on the film's own type, so a film that lacks one of
        // them still gets the other.
        if (ATTINFO* attribute = film->LocateAttributePtr("Width", film->GetCmdType()))
            film->SetAttribute(attribute, 0, widthText, 0);
        if (ATTINFO* attribute = film->LocateAttributePtr("Height", film->GetCmdType()))
            film->SetAttribute(attribute, 0, heightText, 0);
    };
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
    {
        auto* question = static_cast<TRIVIAMASTER*>(master);
        // Questions of the other types keep their films' sizes. A clip named by several questions
        // is set again to the same values, which changes nothing.
        if (question->GetPuzzleType() == PUZZLE_TYPE_FINISH_THE_LINE)
        {
            resize(question->GetFirstVideo());
            resize(question->GetSecondVideo());
        }
        else if (question->GetPuzzleType() == PUZZLE_TYPE_MY_PLAY)
            resize(question->GetVideo());
    }
}
