// Mesh decals: a textured square cut into N x N cells (N = 8, 16 or 32) whose vertices animated effects move
// every frame (MeshDecalEffects.cpp), with the decal's flip-book and camera facing. MESHDECALMANAGER ("MDEC",
// template "meshdecal") builds the three shared default grids once; MESHDECALMASTER holds the 47 attributes;
// each MESHDECALRESOURCE owns its vertex array and joins, as one part, the shared mesh (models/Mesh.h) of its
// shader, z-sort and grid size ("__md8", "__md16", "__md32").
#pragma once

#include "actors/AttachableMaster.h"
#include "actors/AttachableResource.h"
#include "models/Decal.h"
#include "render/RenderVertex.h"
#include "resources/BgLoader.h"
#include "resources/ResourceManager.h"

class SHADERMASTER;

// The stored number is an index, not a cell count: 0, 1 and 2 stand for 8, 16 and 32 cells per
// side. Each step doubles the side and so takes four times the vertices and indices.
enum MESHDECALSIZE
{
    SIZE_8x8 = 0,
    SIZE_16x16 = 1,
    SIZE_32x32 = 2
};

// The master keeps this as a plain int in m_BorderMode and SetBorderMode stores what it is given
// without a range check, so code that switches on it must allow for other numbers.
enum BORDERMODE
{
    BORDERMODE_FREE = 0,
    BORDERMODE_FIXED = 1,
    BORDERMODE_GROW = 2,
    BORDERMODE_SHRINK = 3
};

// Only the attribute table names these word lists. The accessor and field macros for ENUM drop
// that argument, so changing a list changes no stored type and no default.
extern const CMDENUMWORD MESHDECALSIZESTRINGS[];
extern const CMDENUMWORD BORDERMODESTRINGS[];

// The default grids: four corner positions per cell in vertex order, and two triangles per cell.
extern VECTOR3 g_meshDecalVertices8x8[256];
// Six indices per cell: 8 x 8 x 6 = 384, against 8 x 8 x 4 = 256 positions. Neighbouring cells do
// not share vertices, so an inner grid point exists four times in the position array.
extern unsigned short g_meshDecalFaces8x8[384];
extern VECTOR3 g_meshDecalVertices16x16[1024];
extern unsigned short g_meshDecalFaces16x16[1536];
extern VECTOR3 g_meshDecalVertices32x32[4096];
// The largest grid has 32 x 32 x 4 = 4096 vertices, so its highest index is 4095 and fits an
// unsigned short. A 128 x 128 grid would need 65536 vertices and use up that range completely.
extern unsigned short g_meshDecalFaces32x32[6144];

// The master's attributes after Shader, in table order: FLAG(name, bit of the switch word), VALUE(value type,
// name, default), ENUM(word table, name, default).
#define KORVAN_MESHDECALMASTER_ATTRIBUTES(FLAG, VALUE, ENUM)                                                 \
    FLAG(AlwaysLookCamera, 0)                                                                                \
    FLAG(NeverRotate, 1)                                                                                     \
    FLAG(Simulate3D, 2)                                                                                      \
    VALUE(ATTTYPE_INT, DecalOrderForced, -1)                                                                 \
    VALUE(ATTTYPE_FLOAT, AnimLen, 0.0f)                                                                      \
    VALUE(ATTTYPE_INT, StartFrame, 0)                                                                        \
    VALUE(ATTTYPE_INT, LastFrame, 0)                                                                         \
    FLAG(Loop, 3)                                                                                            \
    FLAG(FwBk, 4)                                                                                            \
    FLAG(RandomStartFrame, 5)                                                                                \
    ENUM(BORDERMODESTRINGS, BorderMode, BORDERMODE_FREE)                                                     \
    ENUM(MESHDECALSIZESTRINGS, MeshDecalSize, SIZE_8x8)                                                      \
    FLAG(Wave1Active, 6)                                                                                     \
    VALUE(ATTTYPE_V3, Wave1Amplitude, (VECTOR3(0.0f, 0.0f, 0.0f)))                                           \
    VALUE(ATTTYPE_V3, Wave1Freq, (VECTOR3(1.0f, 1.0f, 1.0f)))                                                \
    VALUE(ATTTYPE_V3, Wave1Speed, (VECTOR3(0.0f, 0.0f, 0.0f)))                                               \
    FLAG(Wave1UseBeat, 7)                                                                                    \
    FLAG(Wave2Active, 8)                                                                                     \
    VALUE(ATTTYPE_V3, Wave2Amplitude, (VECTOR3(0.0f, 0.0f, 0.0f)))                                           \
    VALUE(ATTTYPE_V3, Wave2Freq, (VECTOR3(1.0f, 1.0f, 1.0f)))                                                \
    VALUE(ATTTYPE_V3, Wave2Speed, (VECTOR3(0.0f, 0.0f, 0.0f)))                                               \
    FLAG(Wave2UseBeat, 9)                                                                                    \
    FLAG(WavePointActive, 10)                                                                                \
    VALUE(ATTTYPE_V2, RandomTime, (VECTOR2(0.0f, 0.0f)))                                                     \
    VALUE(ATTTYPE_V2, WavePos, (VECTOR2(0.0f, 0.0f)))                                                        \
    FLAG(WaveInZPlane, 11)                                                                                   \
    VALUE(ATTTYPE_FLOAT, WaveSpeed, 0.0f)                                                                    \
    VALUE(ATTTYPE_FLOAT, WaveWidth, 0.1f)                                                                    \
    VALUE(ATTTYPE_FLOAT, WaveDecayTime, 0.0f)                                                                \
    VALUE(ATTTYPE_FLOAT, PointAmplitude, 0.0f)                                                               \
    VALUE(ATTTYPE_FLOAT, PointDecayToFactor, 1.0f)                                                           \
    VALUE(ATTTYPE_FLOAT, PointFrequency, 1.0f)                                                               \
    FLAG(WavePointUseBeat, 12)                                                                               \
    FLAG(WaveSpiralActive, 13)                                                                               \
    FLAG(WaveSpiralInvert, 14)                                                                               \
    VALUE(ATTTYPE_V2, WaveSpiralPos, (VECTOR2(0.0f, 0.0f)))                                                  \
    VALUE(ATTTYPE_FLOAT, OuterRimAngle, 0.0f)                                                                \
    VALUE(ATTTYPE_FLOAT, SpiralAngleSpeed, 0.0f)                                                             \
    FLAG(WaveDistortActive, 15)                                                                              \
    VALUE(ATTTYPE_V2, LeftAmplitudeRange, (VECTOR2(0.0f, 0.0f)))                                             \
    VALUE(ATTTYPE_V2, RightAmplitudeRange, (VECTOR2(0.0f, 0.0f)))                                            \
    VALUE(ATTTYPE_V2, TopAmplitudeRange, (VECTOR2(0.0f, 0.0f)))                                              \
    VALUE(ATTTYPE_V2, BottomAmplitudeRange, (VECTOR2(0.0f, 0.0f)))                                           \
    VALUE(ATTTYPE_FLOAT, DistortTime, 1.0f)                                                                  \
    VALUE(ATTTYPE_ANG, LocalRotation, (QUATERNION()))                                                        \
    VALUE(ATTTYPE_V3, RotationSpeed, (VECTOR3(0.0f, 0.0f, 0.0f)))

// What an attribute value type is stored as.
template <int TYPE> struct MESHDECALSTORE;
// The primary template is declared but not defined, so a VALUE row with a type that has no
// specialisation here fails to compile. Enum rows need none, because their field macro writes int
// directly.
template <> struct MESHDECALSTORE<ATTTYPE_INT>
{
    typedef int Type;
};
template <> struct MESHDECALSTORE<ATTTYPE_FLOAT>
{
    typedef float Type;
};
template <> struct MESHDECALSTORE<ATTTYPE_V2>
{
    typedef VECTOR2 Type;
};
template <> struct MESHDECALSTORE<ATTTYPE_V3>
{
    typedef VECTOR3 Type;
};
template <> struct MESHDECALSTORE<ATTTYPE_ANG>
{
    typedef QUATERNION Type;
};

// Expands to a getter and a virtual setter over one bit of m_flags. For Loop, bit 3, the mask is
// 1u << 3 = 8: switching it on ORs in 8 and switching it off clears only that bit. Two rows with
// the same bit number would overwrite each other, so each new FLAG row needs an unused bit below
// 32.
#define KORVAN_MESHDECAL_DECLARE_FLAG(NAME, BIT)                                                             \
    bool Get##NAME() const                                                                                   \
    {                                                                                                        \
        return (m_flags & (1u << BIT)) != 0;                                                                 \
    }                                                                                                        \
    virtual void Set##NAME(bool on)                                                                          \
    {                                                                                                        \
        m_flags = on ? (m_flags | (1u << BIT)) : (m_flags & ~(1u << BIT));                                   \
    }
// The setter only stores the value: it checks no range and tells no existing copy. The DEFAULT
// argument is unused here and takes effect in the field macro. Parameter and return types come
// from ATTVALUE, while the member itself has the MESHDECALSTORE type, so the two must convert to
// each other.
#define KORVAN_MESHDECAL_DECLARE_VALUE(TYPE, NAME, DEFAULT)                                                  \
    ATTVALUE<TYPE>::Get Get##NAME() const                                                                    \
    {                                                                                                        \
        return m_##NAME;                                                                                     \
    }                                                                                                        \
    virtual void Set##NAME(ATTVALUE<TYPE>::Set value)                                                        \
    {                                                                                                        \
        m_##NAME = value;                                                                                    \
    }
#define KORVAN_MESHDECAL_DECLARE_ENUM(WORDS, NAME, DEFAULT)                                                  \
    KORVAN_MESHDECAL_DECLARE_VALUE(ATTTYPE_ENUM, NAME, DEFAULT)
// Empty on purpose: the flags have no member of their own, since they all live in m_flags. The
// macro must still exist because the table is expanded once for accessors and once for fields.
#define KORVAN_MESHDECAL_FIELD_FLAG(NAME, BIT)
// The table's default becomes the member initialiser, so a new master holds the defaults before
// its template is read.
#define KORVAN_MESHDECAL_FIELD_VALUE(TYPE, NAME, DEFAULT) MESHDECALSTORE<TYPE>::Type m_##NAME = DEFAULT;
#define KORVAN_MESHDECAL_FIELD_ENUM(WORDS, NAME, DEFAULT) int m_##NAME = DEFAULT;

// The attributes are generated from the one table above, so a row added there gains its accessors
// and its field together. Copies read most of these values from the master while they run, so an
// effect setting changed here shows in live copies at their next update; the grid size is the
// exception, as a copy takes it when constructed.
class MESHDECALMASTER : public ATTACHABLEMASTER, public BGLOADERMASTER
{
    KORVAN_CMD_DECLARE(MESHDECALMASTER, ATTACHABLEMASTER)

public:
    // Draws with the shader master of its own name unless its template sets Shader.
    MESHDECALMASTER(RESOURCEMANAGER* manager, const char* name);
    ~MESHDECALMASTER() override;

    bool DoCloneAttributes(CMDBASE* source) override;
    int GetObjectVersion() override { return 1; }
    void OnCopyCreated() override;
    void OnCopyDestroyed() override;
    RESOURCE* NewCopy() override;
    // The background loader works on the master's pending item, which comes from the
    // BGLOADERMASTER base; this class keeps no loading item of its own.
    BGLOADINGITEM* GetBgLoadingItem() override { return GetPendingItem(); }

    virtual void OnDump();
    // The master has no work to do in the background, so this step just reports it ready.
    void LoadInBackground() override { MarkReady(); }
    const char* GetBgLoadingName() override { return GetName().S(); }

    const CONSTANTSTRING<char>& GetShader() const { return m_Shader; }
    virtual void SetShader(const CONSTANTSTRING<char>& name);
    // Second argument list, first use: this expansion yields the Get and Set pairs. The setters
    // are virtual, so the order of rows in the table also sets the order of these virtual methods.
    KORVAN_MESHDECALMASTER_ATTRIBUTES(KORVAN_MESHDECAL_DECLARE_FLAG, KORVAN_MESHDECAL_DECLARE_VALUE,
                                      KORVAN_MESHDECAL_DECLARE_ENUM)

    void AcquireShader();
    void ReleaseShader();
    SHADERMASTER* GetShaderMaster() const;
    const SAFEID& GetShaderId() const { return m_shaderId; }
    bool IsShaderAcquired() const { return m_shaderAcquired; }
    // The grid size of MeshDecalSize (0 outside 0 to 2).
    int GetGridSize() const;
    // Whether any of the five effects is switched on.
    bool AnyEffectActive() const;

private:
    bool m_shaderAcquired = false;
    CONSTANTSTRING<char> m_Shader;
    // Expands to the value and enum members only. The switch word that follows starts at 1u, which
    // is bit 0, so AlwaysLookCamera begins on and every other flag begins off.
    KORVAN_MESHDECALMASTER_ATTRIBUTES(KORVAN_MESHDECAL_FIELD_FLAG, KORVAN_MESHDECAL_FIELD_VALUE,
                                      KORVAN_MESHDECAL_FIELD_ENUM)
    unsigned int m_flags = 1u;
    SAFEID m_shaderId;
};

// One ring wave of a copy.
struct MESHDECALWAVEPOINT
{
    // Marks the slot as taken. The other members mean something only while this is true, because
    // AddWavePoint overwrites them all when it reuses a slot.
    bool m_inUse = false;
    // Centre of the ring in the coordinates of the flat grid, where the decal spans -0.5 to +0.5
    // on both axes, whatever size it is drawn at.
    VECTOR2 m_position{0.0f, 0.0f};
    // Sum of the dt values since the point was added; multiplied by m_speed it gives the ring's
    // outer radius.
    float m_age = 0.0f;
    float m_speed = 0.0f;
    float m_width = 0.0f;
    // Age at which the wave has faded out. Zero or less means no fading, and then only m_reach can
    // end the wave.
    float m_decayTime = 0.0f;
    float m_amplitude = 0.0f;
    float m_frequency = 0.0f;
    // Factor on the amplitude at the ring's inner edge; the outer edge uses the plain amplitude. A
    // value of 1 keeps the ring equally strong across its width.
    float m_decayToFactor = 0.0f;
    // Radius at which the wave ends, compared with the ring's inner edge. It is worked out once
    // when the point is added, so it does not follow a later change of position or width.
    float m_reach = 0.0f;
};

// Enough for the largest grid, 32 x 32 cells with 4 corners each. A larger grid size would need
// this raised along with the default arrays.
constexpr int MESHDECAL_MAX_VERTICES = 4096;
// Upper limit of ring waves alive at once in one copy. When all slots are taken, a new wave is
// refused and no running one is replaced.
constexpr int MESHDECAL_MAX_WAVEPOINTS = 32;

// The vertex array is a member, so every copy carries room for 4096 vertices even when its grid is
// 8 x 8 and uses 256. That makes a copy large: it belongs on the heap, not on the stack.
class MESHDECALRESOURCE : public ATTACHABLERESOURCE
{
public:
    KORVAN_HEAP_CHILD(MESHDECALRESOURCE, RESOURCE)

    // Takes the master's grid size and animation length as they are now.
    explicit MESHDECALRESOURCE(MESHDECALMASTER* master);
    ~MESHDECALRESOURCE() override;

    // Handed out: the spin restarts from LocalRotation and the effects from their start.
    void Acquire() override;
    void OnActivate() override;
    void OnDeactivate() override { RemoveMeshPart(); }
    // Flip-book, spin, the mesh part's transform and UVs, then the vertex effects.
    void Step() override;
    void Dump() override;
    void SetZSort(int zSort) override;
    // The generic value of a resource is the draw order for this type. It is only stored here.
    void SetSpecificValue(int value) override { m_decalOrder = value; }

    virtual bool IsLoaded();
    // The grid is a unit square, so its scale is its size: width 4 and height 2 give the scale (4,
    // 2, 1). Effect offsets are in grid units and grow with it, so an x offset of 0.1 moves a
    // vertex by 0.4.
    virtual void SetSize(float width, float height) { SetScale(VECTOR3(width, height, 1.0f)); }
    // Forwards to the two-float version, so a subclass that overrides that one catches both ways
    // of setting the size.
    virtual void SetSize(const VECTOR2& size) { SetSize(size.x, size.y); }
    VECTOR2 GetSize() const { return VECTOR2(m_scale.x, m_scale.y); }

    // Spreads a UV rectangle over the grid: u0 on the edge x = +0.5, v0 on y = +0.5.
    void SetTextureCoords(float u0, float v0, float u1, float v1);
    void GetNewMeshMasterId();
    void AddMeshPart();
    void RemoveMeshPart();

    // The effects (MeshDecalEffects.cpp).
    void InitFxWave1() { m_wave1Time = 0.0f; }
    // Only the clock restarts; the vertices keep their positions until they are next written.
    void InitFxWave2() { m_wave2Time = 0.0f; }
    // This and the other UpdateFx methods add to or turn the positions they find. Run twice
    // without the default positions being restored between, they would pile their offsets up.
    void UpdateFxWave1(float dt);
    void UpdateFxWave2(float dt);
    void InitFxWavePoints();
    void UpdateFxWavePoints(float dt);
    // Returns false, changing nothing, when every slot is in use. The position is in grid
    // coordinates, -0.5 to +0.5.
    bool AddWavePoint(VECTOR2 position, float speed, float width, float decayTime, float amplitude,
                      float decayToFactor, float frequency);
    void InitFxWaveSpiral();
    void UpdateFxWaveSpiral(float dt);
    void InitFxDistort();
    void UpdateFxDistort(float dt);
    void BorderModeReset();
    void CopyVerticesInfo();

    // The cast is unchecked: it relies on copies being constructed from a MESHDECALMASTER, as the
    // constructor's parameter demands.
    MESHDECALMASTER* GetMeshDecalMaster() const { return static_cast<MESHDECALMASTER*>(GetMaster()); }
    // Points into this object, so it is valid only as long as the copy lives. Only the first
    // GetVertexCount() entries belong to the grid.
    const RVNonLighted3D* GetVertices() const { return m_vertices; }
    // The size this copy was built with, which can differ from the master's GetGridSize() once
    // MeshDecalSize has been changed. The grids are square, so the column count serves for the
    // rows too.
    int GetGridSize() const { return m_gridCols; }
    int GetVertexCount() const { return m_vertexCount; }
    int GetTriangleCount() const { return m_triangleCount; }
    const unsigned short* GetGridFaces() const { return m_gridFaces; }
    int GetDecalOrder() const { return m_decalOrder; }
    const QUATERNION& GetSpin() const { return m_spin; }
    const VECTOR4& GetUVRect() const { return m_uvRect; }
    int GetWavePointCount() const { return m_wavePointCount; }
    // The steady back-and-forth angle in degrees, before easing; the twist really applied is
    // derived from it in UpdateFxWaveSpiral.
    float GetSpiralAngle() const { return m_spiralAngle; }
    // Four values in the order left, right, top, bottom.
    const float* GetDistortAmplitudes() const { return m_distortAmplitudes; }
    const SAFEID& GetMeshCopyId() const { return m_meshCopyId; }
    const SAFEID& GetMeshMasterId() const { return m_meshMasterId; }
    // The vertex that the effects move for grid point (c, r); the other copies follow it.
    int OwningVertex(int c, int r) const;

private:
    void SetVerticesDefaultPos();
    void InitEffects();
    // Render position, scale, orientation and opacity of the mesh part (the camera's when facing it).
    void UpdateMeshPart(MESHRESOURCE* part);
    void RunVertexPipeline(float dt);
    // Shared body of both sine waves. The clock comes in by reference, so each wave advances its
    // own and they can run at different phases.
    void UpdateFxWave(const VECTOR3& amplitude, const VECTOR3& frequency, const VECTOR3& speed, bool useBeat,
                      float& time, float dt);

    RVNonLighted3D m_vertices[MESHDECAL_MAX_VERTICES];
    // Flat reference positions, read but never written through this pointer. They use the same
    // vertex index as m_vertices, which lets the effects measure from an unmoved grid while the
    // vertices shift.
    const VECTOR3* m_gridPositions = nullptr;
    const unsigned short* m_gridFaces = nullptr;
    bool m_loaded = false;
    VECTOR2 m_screenPos{0.0f, 0.0f};
    int m_decalOrder = 0;
    int m_lastDecalOrder = -1;
    VECTOR4 m_uvRect{0.0f, 0.0f, 0.0f, 0.0f};
    DECALFLIPBOOK m_flipBook;
    QUATERNION m_spin;
    int m_gridCols = 0;
    int m_gridRows = 0;
    int m_cellCount = 0;
    int m_vertexCount = 0;
    int m_triangleCount = 0;
    bool m_effectsWereActive = false;
    float m_wave1Time = 0.0f;
    float m_wave2Time = 0.0f;
    MESHDECALWAVEPOINT m_wavePoints[MESHDECAL_MAX_WAVEPOINTS];
    // Must equal the number of slots with m_inUse set: AddWavePoint raises it, expiry lowers it
    // and InitFxWavePoints zeroes it. The ring update skips its whole grid loop when it is 0.
    int m_wavePointCount = 0;
    // Time left until the next automatic ring wave. It does not run down while WavePointUseBeat is
    // on.
    float m_nextWavePointTime = 0.0f;
    float m_spiralAngle = 0.0f;
    // Direction of the swing: true while the angle climbs towards +OuterRimAngle, false while it
    // falls towards the negative end.
    bool m_spiralRising = false;
    float m_distortAmplitudes[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_distortTime = 0.0f;
    SAFEID m_meshCopyId;
    SAFEID m_meshMasterId;
};

class MESHDECALMANAGER : public RESOURCEMANAGER
{
public:
    // Reads the template file "meshdecal".
    MESHDECALMANAGER();
    RESOURCEMASTER* NewMaster(const char* name) override;
    const char* GetResourceTypeCode() override;
    int GetMastersCmdTypeToSave() override;
    // Builds the three default grids; the beat levels start at 0.
    void Init() override;

    // Being static, it works only on the arrays passed in. They must hold 4 x cols x rows
    // positions and 6 x cols x rows indices, as the default arrays do.
    static void InitVerticesAndFaces(VECTOR3* positions, unsigned short* indices, int cols, int rows);

    // Nothing in the system writes them.
    float m_beatLevels[104] = {};
};

KORVAN_RESOURCEMANAGER_EXTERN(MESHDECAL)
