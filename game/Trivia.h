// Trivia questions: TRIVIAMASTER, one question (its text, the right answer, three wrong answers, its puzzle
// type and the media of that type: film-clip names, the right order of a sequence or three tips), and their
// manager TRIVIAMANAGER (type code "TRIV", template file "trivia"), which draws a question of a type among
// those not asked yet.
#pragma once

#include <vector>

#include "foundation/BoostPoolManager.h"
#include "game/PuzzleType.h"
#include "resources/ResourceMaster.h"
#include "resources/ResourceManager.h"

class ASKEDQUESTIONS;

namespace Att
{
// The media of one puzzle type; each kind comes from its own pool of fixed-size records.
struct TRIVIAMASTER_Silhouette
{
    CONSTANTSTRING<char> m_clip;
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_UponReflection
{
    CONSTANTSTRING<char> m_clip;
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_WhoAmI
{
    CONSTANTSTRING<wchar_t> m_tips[3];
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_MyPlay
{
    CONSTANTSTRING<char> m_clip;
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_Sequentials
{
    CONSTANTSTRING<char> m_name;
    // The image numbers (from 1) of the three items in their right order.
    int m_orders[3] = {1, 2, 3};
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_WhatMissing
{
    CONSTANTSTRING<char> m_clip;
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_MavrisVision
{
    CONSTANTSTRING<char> m_clip;
    static KORVANPOOL* myPool;
};
struct TRIVIAMASTER_FinishTheLine
{
    CONSTANTSTRING<char> m_firstClip;
    CONSTANTSTRING<char> m_secondClip;
    static KORVANPOOL* myPool;
};

// The puzzle type and the record of that type's media (none for Text and Who Said This).
struct TRIVIAMASTER_MutexByPuzzleType
{
    int m_type = PUZZLE_TYPE_TEXT;
    void* m_group = nullptr;
};
} // namespace Att

class TRIVIAMASTER : public RESOURCEMASTER
{
    KORVAN_CMD_DECLARE(TRIVIAMASTER, RESOURCEMASTER)

public:
    using RESOURCEMASTER::RESOURCEMASTER;
    ~TRIVIAMASTER() override;

    int GetObjectVersion() override { return 1; }
    // The base's copy, then the texts, the puzzle type and the media of that type through the setters.
    bool DoCloneAttributes(CMDBASE* source) override;

    // The right answer (0) or wrong answer 1 to 3; "ERROR" for any other index.
    CONSTANTSTRING<wchar_t> GetAnswer(int index) const;

    virtual void SetQuestion(const CONSTANTSTRING<wchar_t>& text) { m_question = text; }
    virtual void SetRealAnswer(const CONSTANTSTRING<wchar_t>& text) { m_realAnswer = text; }
    virtual void SetFalseAnswer1(const CONSTANTSTRING<wchar_t>& text) { m_falseAnswers[0] = text; }
    virtual void SetFalseAnswer2(const CONSTANTSTRING<wchar_t>& text) { m_falseAnswers[1] = text; }
    virtual void SetFalseAnswer3(const CONSTANTSTRING<wchar_t>& text) { m_falseAnswers[2] = text; }
    // A new type frees the old media record and takes a fresh one of the new kind; the same type does
    // nothing.
    virtual void SetPuzzleType(int type);
    // The media attributes write only into a record of their own kind; on a question of another type they
    // are ignored and read as empty (orders as 0).
    virtual void SetSilhouette(const CONSTANTSTRING<char>& clip);
    virtual void SetWhatsMissing(const CONSTANTSTRING<char>& clip);
    virtual void SetVideoUponReflexion(const CONSTANTSTRING<char>& clip);
    virtual void SetVideoSEQ(const CONSTANTSTRING<char>& name);
    virtual void SetOrder1(int order);
    virtual void SetOrder2(int order);
    virtual void SetOrder3(int order);
    virtual void SetVideo(const CONSTANTSTRING<char>& clip);
    virtual void SetFirstVideo(const CONSTANTSTRING<char>& clip);
    virtual void SetSecondVideo(const CONSTANTSTRING<char>& clip);
    virtual void SetTip1(const CONSTANTSTRING<wchar_t>& tip);
    virtual void SetTip2(const CONSTANTSTRING<wchar_t>& tip);
    virtual void SetTip3(const CONSTANTSTRING<wchar_t>& tip);
    virtual void SetVideoMavrisVision(const CONSTANTSTRING<char>& clip);

    const CONSTANTSTRING<wchar_t>& GetQuestion() const { return m_question; }
    const CONSTANTSTRING<wchar_t>& GetRealAnswer() const { return m_realAnswer; }
    const CONSTANTSTRING<wchar_t>& GetFalseAnswer1() const { return m_falseAnswers[0]; }
    const CONSTANTSTRING<wchar_t>& GetFalseAnswer2() const { return m_falseAnswers[1]; }
    const CONSTANTSTRING<wchar_t>& GetFalseAnswer3() const { return m_falseAnswers[2]; }
    int GetPuzzleType() const { return m_media.m_type; }
    const CONSTANTSTRING<char>& GetSilhouette() const;
    const CONSTANTSTRING<char>& GetWhatsMissing() const;
    const CONSTANTSTRING<char>& GetVideoUponReflexion() const;
    const CONSTANTSTRING<char>& GetVideoSEQ() const;
    int GetOrder1() const { return Order(0); }
    int GetOrder2() const { return Order(1); }
    int GetOrder3() const { return Order(2); }
    const CONSTANTSTRING<char>& GetVideo() const;
    const CONSTANTSTRING<char>& GetFirstVideo() const;
    const CONSTANTSTRING<char>& GetSecondVideo() const;
    const CONSTANTSTRING<wchar_t>& GetTip1() const { return Tip(0); }
    const CONSTANTSTRING<wchar_t>& GetTip2() const { return Tip(1); }
    const CONSTANTSTRING<wchar_t>& GetTip3() const { return Tip(2); }
    const CONSTANTSTRING<char>& GetVideoMavrisVision() const;

private:
    // The media record when the question's type is that of the record kind, else null.
    template <class RECORD> RECORD* Media(int type) const
    {
        return m_media.m_type == type ? static_cast<RECORD*>(m_media.m_group) : nullptr;
    }
    void FreeMedia();
    int Order(int index) const;
    const CONSTANTSTRING<wchar_t>& Tip(int index) const;
    void SetOrder(int index, int order);
    void SetTip(int index, const CONSTANTSTRING<wchar_t>& tip);

    CONSTANTSTRING<wchar_t> m_question;
    CONSTANTSTRING<wchar_t> m_realAnswer;
    CONSTANTSTRING<wchar_t> m_falseAnswers[3];
    Att::TRIVIAMASTER_MutexByPuzzleType m_media;
};

class TRIVIAMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "trivia".
    TRIVIAMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;

    // Appends, in master-list order, every question of the type whose handle the asked list of the type
    // does not hold.
    void GetAvailableQuestionsList(int type, std::vector<TRIVIAMASTER*>& list, const ASKEDQUESTIONS& asked);
    // One of those candidates at random (the only one without calling rand). When every question of the type
    // has been asked, the type's asked list is emptied and the draw made again; a type without any question
    // gives none, with a message.
    TRIVIAMASTER* GetRandomQuestion(int type, ASKEDQUESTIONS& asked);
    // Every film clip of the My Play and Finish The Line questions gets that size, where the film manager has
    // a template of its name.
    void ChangeVideoSKU(int width, int height);
};

extern int CMDTYPE_TRIVIAMASTERId;
KORVAN_RESOURCEMANAGER_EXTERN(TRIVIA)
