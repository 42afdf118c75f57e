// The match's state machine: the state base, the machine (owner, current, previous and global state) and
// the match's states: the flow states that decide what comes next (the round intro, the puzzle type
// selector, the question and puzzle flow, the end-of-round score recap, the final score screen and the idle
// state; GameQVStates.cpp), the question and its three answering modes (GameQVQuestion.cpp) and the three
// answer feedbacks (GameQVFeedback.cpp). Each state is a process-wide singleton holding no data; the match
// keeps everything they share.
#pragma once

class GAMEQV;

template <class OWNER> class State
{
public:
    virtual ~State() = default;
    virtual void Enter(OWNER* owner) = 0;
    virtual void Update(OWNER* owner, float dt) = 0;
    virtual void Exit(OWNER* owner) = 0;
};

template <class OWNER> class StateMachine
{
public:
    explicit StateMachine(OWNER* owner) : m_owner(owner) {}
    // The states are singletons: none is deleted.
    virtual ~StateMachine() = default;

    // previous = current; current's Exit; current = next; next's Enter.
    void ChangeState(State<OWNER>* next)
    {
        m_previous = m_current;
        if (m_current)
            m_current->Exit(m_owner);
        m_current = next;
        if (m_current)
            m_current->Enter(m_owner);
    }
    // The global state, then the current one.
    void Update(float dt)
    {
        if (m_global)
            m_global->Update(m_owner, dt);
        if (m_current)
            m_current->Update(m_owner, dt);
    }
    void SetGlobalState(State<OWNER>* state) { m_global = state; }

    State<OWNER>* GetCurrentState() const { return m_current; }
    State<OWNER>* GetPreviousState() const { return m_previous; }
    State<OWNER>* GetGlobalState() const { return m_global; }

private:
    OWNER* m_owner;
    State<OWNER>* m_current = nullptr;
    State<OWNER>* m_previous = nullptr;
    State<OWNER>* m_global = nullptr;
};

#define KORVAN_GAME_STATE(NAME)                                                                              \
    class NAME : public State<GAMEQV>                                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* Instance();                                                                             \
        void Enter(GAMEQV* match) override;                                                                  \
        void Update(GAMEQV* match, float dt) override;                                                       \
        void Exit(GAMEQV*) override {}                                                                       \
    };

#define KORVAN_GAME_STATE_WITH_EXIT(NAME)                                                                    \
    class NAME : public State<GAMEQV>                                                                        \
    {                                                                                                        \
    public:                                                                                                  \
        static NAME* Instance();                                                                             \
        void Enter(GAMEQV* match) override;                                                                  \
        void Update(GAMEQV* match, float dt) override;                                                       \
        void Exit(GAMEQV* match) override;                                                                   \
    };

// Each state's singleton, made on first use and never deleted.
#define KORVAN_GAME_STATE_INSTANCE(NAME)                                                                     \
    NAME* NAME::Instance()                                                                                   \
    {                                                                                                        \
        static NAME* instance = new NAME();                                                                  \
        return instance;                                                                                     \
    }

KORVAN_GAME_STATE(GameGlobal)
KORVAN_GAME_STATE(GameNoState)
// The round intro: a normal match waits for the intro's StartRound; a party match passes straight on.
KORVAN_GAME_STATE(GameRoundFlowManager)
// The next puzzle's type and question count, and its tutorial screen (none in the final round).
KORVAN_GAME_STATE(GamePuzzleTypeSelector)
// Another question of the puzzle, or the puzzle's end.
KORVAN_GAME_STATE(GameQuestionFlowManager)
// Another puzzle of the round, the round's score recap, or the final score.
KORVAN_GAME_STATE(GamePuzzleFlowManager)
KORVAN_GAME_STATE(GameScoreRecap)
KORVAN_GAME_STATE(GameFinalScoreScreen)

// Shows the puzzle type's question screen and picks the question, then hands over to the playing state of
// the type's answering mode once the screen's intro is over.
KORVAN_GAME_STATE(GameShowQuestion)
// The three answering modes: four answer buttons, buzzing in by a shake, three pictures put in order.
KORVAN_GAME_STATE_WITH_EXIT(GamePlayingMultipleChoiceQuestion)
KORVAN_GAME_STATE_WITH_EXIT(GamePlayingBuzzQuestion)
KORVAN_GAME_STATE(GamePlayingSequentialQuestion)
// The answer feedbacks of the three modes: the right answer, each player's result and points, then the
// answers close.
KORVAN_GAME_STATE(GameFeedback)
KORVAN_GAME_STATE(GameFeedbackBuzzIn)
KORVAN_GAME_STATE(GameSequentialFeedback)

#undef KORVAN_GAME_STATE
#undef KORVAN_GAME_STATE_WITH_EXIT
