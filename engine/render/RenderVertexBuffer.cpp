// The buffers' common base, their creation, and the renderer's buffer tables: references by handle and the
// deferred release that deletes one kind of released buffer per frame.
#include "render/RenderVertexBuffer.h"

#include <cstdlib>

#include "app/Kernel.h"
#include "foundation/Log.h"
#include "render/Renderer.h"

namespace
{
// Release turns: face buffers, texture resources, vertex buffers, in that order from turn 0.
constexpr int TURN_VERTEX = 0;
constexpr int TURN_FACE = 1;
constexpr int TURN_TEXTURE = 2;
// UpdateRenderDataBuffers takes the turn modulo this count, so one kind of resource is handled per
// call and the same kind comes up again three calls later.
constexpr int TURN_COUNT = 3;
// Compared with an age that grows once per sweep of the buffer's own kind, by one frame's raw
// step. At a step of 1/60 that takes about 60 sweeps, which is some 180 calls of
// UpdateRenderDataBuffers.
constexpr float RELEASE_AGE_SECONDS = 1.0f;

// Looks the handle up and counts the reference under one lock, so Sweep cannot remove the buffer
// between the two steps. A buffer whose count already fell to zero is still found here until Sweep
// takes it out of the table, and acquiring it brings it back into use.
template <class BUFFER, class TABLE> BUFFER* Acquire(TABLE& table, CRITICALSECTION& lock, const SAFEID& id)
{
    lock.Enter();
    BUFFER* buffer = table[id];
    if (buffer)
        ++buffer->m_refCount;
    lock.Leave();
    return buffer;
}

// Takes no reference: the pointer holds only as long as somebody else's reference does. A buffer
// at count zero is reported as absent, although Acquire would still return it.
template <class BUFFER, class TABLE> BUFFER* Get(TABLE& table, CRITICALSECTION& lock, const SAFEID& id)
{
    lock.Enter();
    BUFFER* buffer = table[id];
    if (buffer && buffer->m_refCount <= 0)
        buffer = nullptr;
    lock.Leave();
    return buffer;
}

// Only counts down; the buffer stays in the table and the deletion is left to Sweep. With one
// reference the first call brings the count to 0, and a second call is refused instead of reaching
// -1.
template <class BUFFER, class TABLE> void ReleaseOne(TABLE& table, CRITICALSECTION& lock, const SAFEID& id)
{
    lock.Enter();
    if (BUFFER* buffer = table[id])
    {
        if (buffer->m_refCount <= 0)
            // A release with no reference left would let a holder's buffer be deleted under another one.
            LOG::e("RENDERER::Release> buffer released with no reference left: refused");
        else
            --buffer->m_refCount;
    }
    lock.Leave();
}

// Moves every unreferenced buffer of the table to the pending list (its handle dies), then ages the pending
// buffers by the frame's raw step and deletes those older than a second. A busy lock skips the turn.
template <class BUFFER, class TABLE, class FORGET>
void Sweep(TABLE& table, CRITICALSECTION& lock, std::vector<BUFFER*>& pending, FORGET forget)
{
    // Returning here also skips the ageing below, so buffers already pending wait one more turn of
    // their kind.
    if (!lock.TryEnter())
        return;
    for (int slot = table.GetFirstUsed(); slot != -1;)
    {
        // The following slot is read before Remove can free this one, otherwise the walk would
        // continue from an emptied slot.
        int next = table.GetNextUsed(slot);
        BUFFER* buffer = table.GetAt(slot);
        if (buffer->m_refCount <= 0)
        {
            // The platform side must drop the buffer while its handle is still in the table, hence
            // before Remove.
            forget(buffer->m_id);
            pending.push_back(buffer);
            table.Remove(buffer->m_id);
        }
        else
            buffer->m_releaseAge = 0.0f;
        slot = next;
    }
    // The lock covers the table alone. The pending list is changed after it is left, so Sweep and
    // DeleteDataBuffersToDelete must not run at the same time on different threads.
    lock.Leave();
    // Without a kernel the step is zero: buffers still move to the pending list, but none of them
    // ages.
    float step = g_kernel ? g_kernel->m_rawDt : 0.0f;
    for (size_t i = 0; i < pending.size();)
    {
        BUFFER* buffer = pending[i];
        buffer->m_releaseAge += step;
        if (buffer->m_releaseAge > RELEASE_AGE_SECONDS)
        {
            delete buffer;
            // Erasing shifts the next buffer into index i, so i advances only when nothing was
            // deleted.
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------------------
// RenderDataBuffer

template <class T> RenderDataBuffer<T>::~RenderDataBuffer()
{
    // The buffer owns this block, which must therefore come from malloc; freeing null does
    // nothing.
    std::free(m_outsideData);
    // The count is only reported: the deletion goes on, and whoever still holds the pointer is
    // left with a dead one.
    if (m_refCount > 0)
        LOG::e("Destroying RenderDataBuffer - still there are some references!");
}

template <class T> bool RenderDataBuffer<T>::SetSize(unsigned int count, bool platformHeld)
{
    // An equal count passes and goes through CreateBuffer again with the flags kept from the last
    // creation.
    if (count < m_elementCount)
    {
        LOG::e("RenderDataBuffer::SetSize - Changing size of data would loose data, aborting");
        return false;
    }
    if (!CreateBuffer(nullptr, count, platformHeld, m_creationFlags))
    {
        LOG::e("RenderDataBuffer::SetSize - Could not create buffers");
        return false;
    }
    m_built = true;
    return true;
}

template <class T> void* RenderDataBuffer<T>::Lock(unsigned int first, unsigned int count, bool flag)
{
    // Null is a normal answer here for a buffer that is not held by the platform, so callers must
    // test the result.
    return m_platformHeld ? _DirectLockBuffer(first, count, flag) : nullptr;
}

template <class T> void RenderDataBuffer<T>::Unlock()
{
    if (m_platformHeld)
        _DirectUnLockBuffer();
}

// The template's bodies live in this source file, so each element type in use needs its own
// instantiation here or its methods do not link.
template class RenderDataBuffer<void>;
template class RenderDataBuffer<RenderFace>;

// ---------------------------------------------------------------------------------------------------------------
// Buffer kinds

RenderVertexBuffer::RenderVertexBuffer(RVFormat format)
{
    SetVertexFormat(format);
}

RenderVertexBuffer::~RenderVertexBuffer()
{
    // The storage belongs to this class, and the base destructor, which runs afterwards, knows
    // nothing of it.
    PLATFORMDestroyBuffer();
}

void RenderVertexBuffer::SetVertexFormat(RVFormat format)
{
    // The storage was sized with the current stride; another stride would make Lock compute wrong
    // addresses in it.
    if (m_storage)
    {
        LOG::e("RenderVertexBuffer::SetVertexFormat - Can not change vertex format once vertex are built");
        return;
    }
    m_format = format;
    m_stride = GetVertexStride(format);
    m_built = true;
}

bool RenderVertexBuffer::CreateBuffer(void** data, unsigned int count, bool platformHeld, unsigned int flags)
{
    // Both values are stored before the refusal, so a failed call also leaves the buffer without
    // platform storage and Lock returns null from then on.
    m_platformHeld = platformHeld;
    m_creationFlags = flags;
    if (!platformHeld)
    {
        LOG::e("Ilegal call to unsuported method CreateVertexArray");
        if (data)
            *data = nullptr;
        return false;
    }
    // Only the count is recorded. The lock notices that it differs from m_storageCount and
    // allocates then.
    m_elementCount = count;
    m_built = true;
    return true;
}

RenderFaceBuffer::~RenderFaceBuffer()
{
    PLATFORMDestroyBuffer();
}

bool RenderFaceBuffer::CreateBuffer(RenderFace** data, unsigned int count, bool platformHeld,
                                    unsigned int flags)
{
    m_platformHeld = platformHeld;
    m_creationFlags = flags;
    if (!platformHeld)
    {
        LOG::e("Unsuported method RenderFaceBuffer::CreateBuffer");
        if (data)
            *data = nullptr;
        return false;
    }
    m_elementCount = count;
    m_built = true;
    return true;
}

bool CreateVertexArray(RVFormat, unsigned int, void** data)
{
    LOG::e("Ilegal call to unsuported method CreateVertexArray");
    if (data)
        *data = nullptr;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// The renderer's tables

RenderVertexBuffer* RENDERER::CreateVertexBuffer(RVFormat format, SAFEID& id)
{
    // The caller's handle is made invalid first, so each failure path leaves it that way.
    id = SAFEID::NOTVALID;
    RenderVertexBuffer* buffer = new RenderVertexBuffer(format);
    if (!buffer)
    {
        LOG::e("Cant create RenderVertexBuffer");
        return nullptr;
    }
    m_vertexBufferLock.Enter();
    SAFEID handle = m_vertexBuffers.Push(buffer, SAFEIDTYPE_VERTEXBUFFER);
    if (handle.Valid())
    {
        // Handle and first reference are set before the lock is left: a buffer seen by Sweep with
        // a count of zero would be moved to the pending list at once.
        buffer->m_id = handle;
        buffer->m_refCount = 1;
    }
    m_vertexBufferLock.Leave();
    if (!handle.Valid())
    {
        // The table did not take the buffer, so nobody else can know it and it is deleted
        // directly. Its count is still 0 and the destructor logs nothing.
        delete buffer;
        LOG::e("RenderVertexBuffer table posibly full. Cant create RenderVertexBuffer");
        return nullptr;
    }
    id = handle;
    return buffer;
}

RenderFaceBuffer* RENDERER::CreateFaceBuffer(SAFEID& id)
{
    id = SAFEID::NOTVALID;
    RenderFaceBuffer* buffer = new RenderFaceBuffer();
    if (!buffer)
    {
        LOG::e("%s> Cant create RenderFaceBuffer", "CreateFaceBuffer");
        return nullptr;
    }
    m_faceBufferLock.Enter();
    SAFEID handle = m_faceBuffers.Push(buffer, SAFEIDTYPE_FACEBUFFER);
    if (handle.Valid())
    {
        // As with vertex buffers, the count must be 1 before Sweep can get the lock.
        buffer->m_id = handle;
        buffer->m_refCount = 1;
    }
    m_faceBufferLock.Leave();
    if (!handle.Valid())
    {
        delete buffer;
        LOG::e("%s> RenderFaceBuffer table posibly full. Cant create RenderFaceBuffer", "CreateFaceBuffer");
        return nullptr;
    }
    id = handle;
    return buffer;
}

RenderVertexBuffer* RENDERER::AcquireVertexBuffer(const SAFEID& id)
{
    return Acquire<RenderVertexBuffer>(m_vertexBuffers, m_vertexBufferLock, id);
}

RenderVertexBuffer* RENDERER::GetVertexBuffer(const SAFEID& id)
{
    return Get<RenderVertexBuffer>(m_vertexBuffers, m_vertexBufferLock, id);
}

void RENDERER::ReleaseVertexBuffer(const SAFEID& id)
{
    ReleaseOne<RenderVertexBuffer>(m_vertexBuffers, m_vertexBufferLock, id);
}

RenderFaceBuffer* RENDERER::AcquireFaceBuffer(const SAFEID& id)
{
    return Acquire<RenderFaceBuffer>(m_faceBuffers, m_faceBufferLock, id);
}

RenderFaceBuffer* RENDERER::GetFaceBuffer(const SAFEID& id)
{
    return Get<RenderFaceBuffer>(m_faceBuffers, m_faceBufferLock, id);
}

void RENDERER::ReleaseFaceBuffer(const SAFEID& id)
{
    ReleaseOne<RenderFaceBuffer>(m_faceBuffers, m_faceBufferLock, id);
}

void RENDERER::ResetBuffersSelection()
{
    // Only the remembered selection is cleared; no reference is released, since selecting by
    // handle is separate from counting.
    m_currentVertexBuffer = SAFEID::NOTVALID;
    m_currentFaceBuffer = SAFEID::NOTVALID;
}

void RENDERER::UpdateRenderDataBuffers()
{
    // The turn advances before it is used, so a value of 0 leads to the face buffers first.
    m_releaseTurn = (m_releaseTurn + 1) % TURN_COUNT;
    switch (m_releaseTurn)
    {
    case TURN_VERTEX:
        Sweep(m_vertexBuffers, m_vertexBufferLock, m_pendingVertexBuffers,
              [this](const SAFEID& id) { PLATFORMUnSetVertexBuffer(id); });
        break;
    case TURN_FACE:
        Sweep(m_faceBuffers, m_faceBufferLock, m_pendingFaceBuffers,
              [this](const SAFEID& id) { PLATFORMUnSetFaceBuffer(id); });
        break;
    case TURN_TEXTURE:
        if (m_textureReleaseLock.TryEnter())
        {
            // Textures get a turn only if their lock is free; otherwise they wait for the next
            // round of three calls.
            DeleteTexturesResources();
            m_textureReleaseLock.Leave();
        }
        break;
    }
}

void RENDERER::DeleteDataBuffersToDelete()
{
    LOG::l(" Destroying remaining data buffers marked for delete");
    // Deletes without looking at the age. These buffers have already left the tables, so this list
    // is the last place that knows them.
    for (RenderVertexBuffer* buffer : m_pendingVertexBuffers)
        delete buffer;
    for (RenderFaceBuffer* buffer : m_pendingFaceBuffers)
        delete buffer;
    m_pendingVertexBuffers.clear();
    m_pendingFaceBuffers.clear();
    LOG::l(" Data buffers detroyed");
}
