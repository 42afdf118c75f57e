// Vertex and face buffers: the geometry that stays on the graphics side. A vertex buffer holds vertices of
// one format, read by GX through one indexed array per attribute; a face buffer holds the big-endian display
// list that draws its triangles out of such a buffer. Both are made by the renderer
// (RENDERER::CreateVertexBuffer, CreateFaceBuffer), which keeps them in its tables by handle, counts
// references on them and deletes them in its deferred release (Renderer.h). The platform storage lives in the
// heap "FACE-VERTEX", 32-byte aligned.
#pragma once

#include <cstdint>

#include "foundation/HeapManager.h"
#include "foundation/SafeId.h"
#include "gx/GX.h"
#include "render/RenderFace.h"
#include "render/RenderVertex.h"

// What vertex and face buffers share: references, counts, the release age and the own handle.
template <class T> class RenderDataBuffer
{
public:
    KORVAN_HEAP_ROOT(RenderDataBuffer)

    virtual ~RenderDataBuffer();

    virtual unsigned int GetDataSize() = 0;
    virtual bool CreateBuffer(T** data, unsigned int count, bool platformHeld, unsigned int flags) = 0;
    virtual void* _DirectLockBuffer(unsigned int first, unsigned int count, bool flag) = 0;
    virtual void _DirectUnLockBuffer() = 0;

    // Refuses a count below the current one; otherwise CreateBuffer with it. The storage follows at the next
    // lock.
    bool SetSize(unsigned int count, bool platformHeld);
    void* Lock(unsigned int first, unsigned int count, bool flag);
    void Unlock();

    int32_t m_refCount = 0;
    void* m_outsideData = nullptr;
    uint32_t m_elementCount = 0;
    uint32_t m_storageCount = 0;
    uint32_t m_creationFlags = 0;
    float m_releaseAge = 0.0f;
    SAFEID m_id;
    bool m_built = false;
    bool m_platformHeld = false;
};

class RenderVertexBuffer : public RenderDataBuffer<void>
{
public:
    static constexpr int MAX_ATTRIBUTES_BY_VERTEX = 5;
    static constexpr char BIND_ARRAY = 1;
    static constexpr char BIND_DESCRIPTOR = 2;
    static constexpr uint32_t MAX_VERTICES = 65536;

    struct ATTRIBUTE
    {
        GXAttr m_attribute;
        // Bytes from the start of the storage: the arrays of a custom layout lie one after the other.
        uint32_t m_offset;
        uint32_t m_stride;
        GXAttrType m_type;
        char m_bindMask;
    };

    explicit RenderVertexBuffer(RVFormat format);
    ~RenderVertexBuffer() override;
    virtual void SetVertexFormat(RVFormat format);

    unsigned int GetDataSize() override { return m_stride; }
    bool CreateBuffer(void** data, unsigned int count, bool platformHeld, unsigned int flags) override;
    void* _DirectLockBuffer(unsigned int first, unsigned int count, bool flag) override
    {
        return PLATFORMDirectLockBuffer(first, count, flag);
    }
    void _DirectUnLockBuffer() override { PLATFORMDirectUnLockBuffer(); }
    void* PLATFORMDirectLockBuffer(unsigned int first, unsigned int count, bool flag);
    void PLATFORMDirectUnLockBuffer() {}
    void PLATFORMDestroyBuffer();

    bool SetAttributeData(GXAttr attribute, unsigned int offset, unsigned int stride, GXAttrType type,
                          char bindMask);
    bool SetAttributeDateFromVformat();
    bool Bind(int mask);
    // GXSetArray of the attribute's array, bounded for the GX by the bytes the array has.
    void BindArray(const ATTRIBUTE& entry) const;
    bool BindAttribute(GXAttr attribute, int mask);

    RVFormat m_format = RVFNullVertex;
    unsigned int m_stride = 0;
    bool m_customLayout = false;
    unsigned int m_customByteSize = 0;
    unsigned char* m_storage = nullptr;
    ATTRIBUTE m_attributes[MAX_ATTRIBUTES_BY_VERTEX] = {};
    int m_attributeCount = 0;
};

class RenderFaceBuffer : public RenderDataBuffer<RenderFace>
{
public:
    static constexpr uint32_t MAX_FACES = 65536;
    // Faces one draw command of a generated list holds: its vertex count is 16 bits.
    static constexpr uint32_t MAX_FACES_PER_DRAW = 0xFFFF / 3;

    RenderFaceBuffer() = default;
    ~RenderFaceBuffer() override;

    unsigned int GetDataSize() override { return sizeof(RenderFace); }
    bool CreateBuffer(RenderFace** data, unsigned int count, bool platformHeld, unsigned int flags) override;
    void* _DirectLockBuffer(unsigned int first, unsigned int count, bool flag) override
    {
        return PLATFORMDirectLockBuffer(first, count, flag);
    }
    void _DirectUnLockBuffer() override {}
    void* PLATFORMDirectLockBuffer(unsigned int first, unsigned int count, bool flag);
    void PLATFORMDestroyBuffer();

    // Bytes of the display list of `faces` faces over vertices of `elements` indices each.
    static uint32_t DisplayListSize(uint32_t faces, unsigned int elements);
    // Writes the display list of the element count's faces into the storage (lock first).
    bool GenerateWIIData(const RenderFace* faces);
    void GenerateWiiShadowBuffer(RenderFaceBuffer* source, int offsetCount, int* sourceOffsets,
                                 int* targetOffsets, int a, int b);
    bool Bind(unsigned int) { return true; }

    bool m_customDisplayList = false;
    unsigned int m_customByteSize = 0;
    RVFormat m_format = RVFNullVertex;
    unsigned char* m_displayList = nullptr;
    uint32_t m_displayListSize = 0;
};

// Refused on this platform: logs and gives no array.
bool CreateVertexArray(RVFormat format, unsigned int count, void** data);
