// The resource emitters: the manager with its pool, the masters' attribute table, and the copies' emission
// timing, warm-up and self-release.
#include "effects/Emitter.h"

#include <new>

#include "app/Kernel.h"
#include "effects/RangeDraw.h"
#include "foundation/Log.h"
#include "resources/Resources.h"

// Emits particles over time and takes them away again. A copy clears its state in Acquire, takes
// its start values from the master in OnActivate, and is then driven by Step: emit what is due,
// update the particles, drop the expired ones, and release the copy once emission has stopped and
// no particle is left. Particles are built in slots of the manager's pool and linked into the
// copy's own list, while the live count sits on the master and is shared by its copies. The
// attribute table and the cloning are both generated from one attribute list.
KORVAN_CMD_DEFINE_ABSTRACT(EMITTERMASTER, ATTACHABLEMASTER)
KORVAN_RESOURCEMANAGER_DEFINE(EMITTER)

const CMDENUMWORD EMMITERDIRECTIONSTRINGS[] = {"FW", "UP", ""};
// Kept in the order of EMITTEDBEHAVIOR, from Force at 0 to Wave at 4, since the master stores the
// choice as that number.
const CMDENUMWORD EMITTEDBEHAVIORSTRINGS[] = {"Force", "PathFlow", "DragForce", "MagneticField", "Wave", ""};

CMDINFO EMITTERMASTER::_CMD_EMITTERMASTER[] = {KORVAN_CMD_END_ROW};
// The row macros turn the entry's name into the attribute's text, so renaming an entry of the list
// also renames the attribute. Default and flag bit are ignored here; they matter to the fields and
// accessors in the header.
#define KORVAN_EMITTER_ROW(TYPE, NAME, DEFAULT)                                                              \
    AttRow<TYPE>(#NAME, &EMITTERMASTER::Get##NAME, &EMITTERMASTER::Set##NAME),
#define KORVAN_EMITTER_ROW_FLAG(NAME, BIT)                                                                   \
    AttRow<ATTTYPE_BOOL>(#NAME, &EMITTERMASTER::Get##NAME, &EMITTERMASTER::Set##NAME),
#define KORVAN_EMITTER_ROW_ENUM(WORDS, NAME, DEFAULT)                                                        \
    AttEnumRow(#NAME, WORDS, &EMITTERMASTER::Get##NAME, &EMITTERMASTER::Set##NAME),
#define KORVAN_EMITTER_ROW_SPECIAL(NAME)                                                                     \
    AttRow<ATTTYPE_STRING>(#NAME, &EMITTERMASTER::Get##NAME, &EMITTERMASTER::Set##NAME),
ATTINFO EMITTERMASTER::_ATT_EMITTERMASTER[] = {
    KORVAN_EMITTERMASTER_ATTRIBUTES(KORVAN_EMITTER_ROW, KORVAN_EMITTER_ROW_FLAG, KORVAN_EMITTER_ROW_ENUM,
                                    KORVAN_EMITTER_ROW_SPECIAL) KORVAN_ATT_END_ROW};
#undef KORVAN_EMITTER_ROW
#undef KORVAN_EMITTER_ROW_FLAG
#undef KORVAN_EMITTER_ROW_ENUM
#undef KORVAN_EMITTER_ROW_SPECIAL

namespace
{
// Without a kernel the step is 0, which outside warm-up makes Step return before any particle
// ages.
float GameDt()
{
    return g_kernel ? g_kernel->m_gameDt : 0.0f;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Manager and master

EMITTERMANAGER::EMITTERMANAGER()
{
    SetTemplateName("EMITTER");
}

EMITTERMANAGER::~EMITTERMANAGER()
{
    // DropResource gives slots back through g_EMITTERManager, so that pointer has to stay set
    // until this loop is done.
    for (RESOURCEMASTER* master = GetFirstMaster(); master; master = master->GetNextMaster())
        master->RemoveCopies(true);
}

bool EMITTERMANAGER::RequiresResourceMasterUpdate() const
{
    return false;
}

RESOURCEMASTER* EMITTERMANAGER::NewMaster(const char* name)
{
    return new EMITTERMASTER(this, name);
}

const char* EMITTERMANAGER::GetResourceTypeCode()
{
    return "EMIT";
}

int EMITTERMANAGER::GetMastersCmdTypeToSave()
{
    return CMDTYPE_EMITTERMASTERId;
}

RESOURCE* EMITTERMASTER::NewCopy()
{
    return new EMITTERRESOURCE(this);
}

// The name is resolved to an id at the moment it is set, so g_resources has to exist by then. A
// null or empty name gives an id that is not valid.
void EMITTERMASTER::SetResource(const CONSTANTSTRING<char>& name)
{
    m_Resource = name;
    m_resourceMaster = g_resources && name.S() && name.S()[0] ? g_resources->GetResourceMasterId(name.S())
                                                              : SAFEID::NOTVALID;
}

bool EMITTERMASTER::DoCloneAttributes(CMDBASE* source)
{
    EMITTERMASTER* other = dynamic_cast<EMITTERMASTER*>(source);
    if (!ATTACHABLEMASTER::DoCloneAttributes(source) || !other)
        return false;
#define KORVAN_EMITTER_CLONE(TYPE, NAME, DEFAULT) Set##NAME(other->Get##NAME());
#define KORVAN_EMITTER_CLONE_FLAG(NAME, BIT) Set##NAME(other->Get##NAME());
#define KORVAN_EMITTER_CLONE_ENUM(WORDS, NAME, DEFAULT) Set##NAME(other->Get##NAME());
#define KORVAN_EMITTER_CLONE_SPECIAL(NAME) Set##NAME(other->Get##NAME());
    // Going through the setters also runs SetResource, so the clone does its own lookup of the
    // resource id. m_liveCount is not an attribute and stays the clone's own.
    KORVAN_EMITTERMASTER_ATTRIBUTES(KORVAN_EMITTER_CLONE, KORVAN_EMITTER_CLONE_FLAG,
                                    KORVAN_EMITTER_CLONE_ENUM, KORVAN_EMITTER_CLONE_SPECIAL)
#undef KORVAN_EMITTER_CLONE
#undef KORVAN_EMITTER_CLONE_FLAG
#undef KORVAN_EMITTER_CLONE_ENUM
#undef KORVAN_EMITTER_CLONE_SPECIAL
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: life cycle

EMITTERRESOURCE::~EMITTERRESOURCE()
{
    DropAllResources();
}

void EMITTERRESOURCE::Acquire()
{
    ATTACHABLERESOURCE::Acquire();
    m_timeToLive = 0.0f;
    m_nextEmission = 0.0f;
    m_emissionFactor = 1.0f;
    m_emitting = false;
    m_color = RGBCOLOR(0, 0, 0);
    m_particleCount = 0;
    m_particles = nullptr;
    m_warmedUp = false;
    m_warmingUp = false;
    m_warmUpStep = 0.0f;
    m_emittedTotal = 0;
}

void EMITTERRESOURCE::Release()
{
    DropAllResources();
    if (m_inRelease)
        return;
    // Stops a nested Release, such as one from OnDetach, from running the base release a second
    // time.
    m_inRelease = true;
    ATTACHABLERESOURCE::Release();
    m_inRelease = false;
}

void EMITTERRESOURCE::OnActivate()
{
    EMITTERMASTER* master = GetEmitterMaster();
    m_color = master->GetMultiplyColor();
    m_emitting = true;
    m_timeToLive = RangeDraw(master->GetTimeToLive());
    m_nextEmission = 0.0f;
    m_emittedTotal = 0;
    m_warmedUp = false;
}

void EMITTERRESOURCE::OnDeactivate()
{
    // Tested before m_emitting is cleared below: a copy whose emission had already ended gives
    // itself back, one still emitting is just stopped and emptied.
    if (!m_emitting && !m_inRelease)
        Release();
    m_emitting = false;
    m_emissionFactor = 1.0f;
    DropAllResources();
}

void EMITTERRESOURCE::OnAttach()
{
    m_emissionFactor = 1.0f;
}

void EMITTERRESOURCE::OnDetach()
{
    if (!IsActive())
    {
        Release();
        return;
    }
    if (GetEmitterMaster()->GetKillResourceOnDetach())
        Release();
    m_emitting = false;
    m_emissionFactor = 1.0f;
}

void EMITTERRESOURCE::Dump()
{
    ATTACHABLERESOURCE::Dump();
    LOG::i("EMITTER SPECIFIC:");
    LOG::i("   emitting: %d   emit count: %d", m_emitting ? 1 : 0, m_particleCount);
}

// ---------------------------------------------------------------------------------------------------------------
// Copy: emission

void EMITTERRESOURCE::Step()
{
    ATTACHABLERESOURCE::Step();
    if (!IsActive())
        return;
    EMITTERMASTER* master = GetEmitterMaster();
    float remaining = 0.0f;
    if (!m_warmedUp && master->GetInitialEmitTime() > 0.0f)
    {
        // Warm-up runs the loop below in steps of 0.1 within one call, then once more after the
        // remainder is used up. An InitialEmitTime of 0.25 leaves 0.15, 0.05 and -0.05, so four
        // passes are made.
        m_warmingUp = true;
        m_warmUpStep = 0.1f;
        remaining = master->GetInitialEmitTime();
    }
    for (;;)
    {
        // A burst replaces timed emission: it is emitted in one go and m_emitting goes off, so the
        // copy is released after the last of these particles has expired.
        if (m_emitting && master->GetOneBigEmission() > 0)
        {
            for (int i = 0; i < master->GetOneBigEmission(); ++i)
                EmitResource();
            m_emitting = false;
            m_emissionFactor = 1.0f;
        }
        const float dt = m_warmingUp ? m_warmUpStep : GameDt();
        // While no game time passes, the time to live stands still too; a burst above has been
        // emitted all the same.
        if (dt <= 0.0f)
            return;
        if (m_emitting)
        {
            m_nextEmission -= dt;
            // Catches up on a long step. With a rate of 10, a dt of 0.25 takes the timer from 0 to
            // -0.25, and three emissions bring it to -0.15, -0.05 and 0.05. The timer also moves
            // on when EmitResource makes nothing, so the loop ends.
            while (m_nextEmission <= 0.0f)
            {
                EmitResource();
                CalcNextEmitTime();
            }
        }
        else if (m_particleCount == 0)
        {
            Release();
            return;
        }
        EMITTEDRESOURCE* next = nullptr;
        for (EMITTEDRESOURCE* particle = m_particles; particle; particle = next)
        {
            // Read first, because DropResource unlinks and destroys the particle.
            next = particle->m_next;
            particle->Update(dt);
            if (particle->m_age > particle->m_life)
                DropResource(particle);
        }
        if (m_warmingUp && remaining > 0.0f)
        {
            remaining -= 0.1f;
            m_warmedUp = true;
            continue;
        }
        m_warmingUp = false;
        break;
    }
    if (m_timeToLive > 0.0f)
    {
        // Counts one game step per call, so warm-up does not use up the time to live. A value that
        // starts at 0 sets no limit.
        m_timeToLive -= GameDt();
        if (m_timeToLive <= 0.0f)
        {
            m_emitting = false;
            m_emissionFactor = 1.0f;
        }
    }
    ClearChangeFlags(ATTACHABLECHANGE_ALL);
}

void EMITTERRESOURCE::CalcNextEmitTime()
{
    // The resource root's global rate factor is 1 in this system.
    float rate = RangeDraw(GetEmitterMaster()->GetRate()) * m_emissionFactor;
    // The floor keeps a zero or negative rate from dividing by zero or moving the timer backwards,
    // which would keep the loop in Step running. At the floor the interval is 10000 seconds.
    if (rate < 0.0001f)
        rate = 0.0001f;
    m_nextEmission += 1.0f / rate;
}

void EMITTERRESOURCE::EmitResource()
{
    EMITTERMASTER* master = GetEmitterMaster();
    // The cap counts the particles of the master's copies together; 0 means no cap.
    if (master->GetMaxGlobalParticles() > 0 && master->m_liveCount >= master->GetMaxGlobalParticles())
        return;
    ++master->m_liveCount;
    EMITTEDRESOURCE* slot = g_EMITTERManager ? g_EMITTERManager->GetPool().AllocObj() : nullptr;
    if (!slot)
    {
        // No particle was made: the live count stays true.
        --master->m_liveCount;
        return;
    }
    EMITTEDRESOURCE* particle = new (slot) EMITTEDRESOURCE();
    particle->SetEmmiter(this);
    // New particles go in at the head, so their m_previous keeps its initial null, which
    // DropResource takes as the mark of the first particle.
    particle->m_next = m_particles;
    if (m_particles)
        m_particles->m_previous = particle;
    m_particles = particle;
    ++m_particleCount;
    ++m_emittedTotal;
}

void EMITTERRESOURCE::DropResource(EMITTEDRESOURCE* particle)
{
    if (particle->m_previous)
        particle->m_previous->m_next = particle->m_next;
    else
        m_particles = particle->m_next;
    if (particle->m_next)
        particle->m_next->m_previous = particle->m_previous;
    --m_particleCount;
    --GetEmitterMaster()->m_liveCount;
    EMITTEDRESOURCE* slot = particle;
    if (g_EMITTERManager)
        g_EMITTERManager->GetPool().DeallocObj(&slot);
    // Destroyed even when the pool had no room to take the slot back, so that its copy is let go.
    particle->~EMITTEDRESOURCE();
}

void EMITTERRESOURCE::DropAllResources()
{
    while (m_particles)
        DropResource(m_particles);
}
