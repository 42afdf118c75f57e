// The renderer's life, its frame and its render-Z registry.
#include "render/Renderer.h"

#include <cmath>

#include "app/App.h"
#include "foundation/plane.h"
#include "app/HomeMenuWiiBase.h"
#include "app/Kernel.h"
#include "command/CmdMgr.h"
#include "foundation/Log.h"
#include "media/MediaPlayer.h"
#include "models/Decal.h"
#include "render/RenderVertexBuffer.h"
#include "scene/Camera.h"
#include "scene/Light.h"

RENDERER* g_renderer = nullptr;

namespace
{
// When the renderer stays behind, nine frames in a row are dropped and the tenth is drawn, so the
// picture never stops entirely.
constexpr int LATE_FRAMES_SKIPPED_AT_MOST = 9;
constexpr double FPS_PERIOD_SECONDS = 1.0;
constexpr size_t PENDING_BUFFERS_RESERVED = 5000;

// Maps a render Z to an index of m_buckets; values outside the range go to the first or last
// bucket rather than being refused.
int BucketOf(int z)
{
    int bucket = z - RENDERER::RENDERZ_MIN;
    if (bucket < 0)
        return 0;
    if (bucket >= RENDERER::RENDERZ_BUCKETS)
        return RENDERER::RENDERZ_BUCKETS - 1;
    return bucket;
}
// Reads the global at each call, so it can be handed over in the constructor before g_renderer
// points to the new object.
CMDBASE* RendererRoot()
{
    return g_renderer;
}
} // namespace

// The renderer takes its root name in Init.
RENDERER::RENDERER()
{
    CMDMGR::SetEngineRootGetter(ENGINEROOT_renderer, RendererRoot);
    CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RENDERPASS, GetRenderPassObject);
    // The head is a sentinel: real passes hang from its m_nextPass, and both the frame and Destroy
    // start there, so the list is never without a first node.
    m_headPass = new RENDERPASS();
    for (MATRIX4& matrix : m_matrices)
        matrix.SetIdentity();
    m_worldTransposed.SetIdentity();
    m_view.SetIdentity();
    m_mainCamera = nullptr;
    m_guiCamera = nullptr;
    m_currentCamera = nullptr;
    m_cameraQueue = nullptr;
    m_screenDisplayWidth = 800;
    m_screenDisplayHeight = 600;
    UpdateScreenTargetSize(false);
}

RENDERER::~RENDERER()
{
    if (m_initialised)
        LOG::e("RENDERER DESTRUCTOR - Did not call to destroy previously!");
    delete m_headPass;
    // The buckets delete the objects still registered: they leave as unregistered objects, so that their
    // destructors do not release them a second time.
    for (QUEUE<RENDEROBJECT>& bucket : m_buckets)
        for (RENDEROBJECT* object = bucket.GetFirst(); object; object = QUEUE<RENDEROBJECT>::GetNext(object))
            object->m_flags &= ~RENDEROBJECT::FLAG_REGISTERED;
    // Another renderer (a source of cloned attributes) leaves the renderer in use registered.
    if (!g_renderer || g_renderer == this)
    {
        CMDMGR::SetEngineRootGetter(ENGINEROOT_renderer, nullptr);
        CMDMGR::SetSafeIdResolver(SAFEIDTYPE_RENDERPASS, nullptr);
    }
}

// Any result other than 0 stops the start with m_initialised still false. Render looks at that
// flag, so the next frame tries Init again from the beginning.
KORVANERROR RENDERER::Init()
{
    CMDMGR::InitRootNamespaceObject(this, "renderer");
    KORVANERROR result = OnInit();
    if (result != 0)
    {
        LOG::e("RENDERER::Init - Could not do specific initialization");
        return result;
    }
    result = PLATFORMCreateDevice();
    if (result != 0)
    {
        LOG::e("RENDERER::Init - Could not create graphics device");
        return result;
    }
    result = DetectDeviceCapabilities();
    if (result != 0)
    {
        LOG::e("RENDERER::Init - Could not detect graphics capabilities");
        return result;
    }
    m_initialised = true;
    SetDefaultRenderingUserOptions();
    CreateMainCameras();
    // Room is taken in advance so that releasing many buffers at once does not make the pending
    // lists grow during a frame.
    m_pendingVertexBuffers.reserve(PENDING_BUFFERS_RESERVED);
    m_pendingFaceBuffers.reserve(PENDING_BUFFERS_RESERVED);
    LOG::l("Renderer init ok");
    return 0;
}

void RENDERER::Destroy()
{
    if (!m_initialised)
        return;
    LOG::l("RENDERER::Destroy - Destroying renderer");
    // Cleared before the work starts: a second call returns at once and the destructor does not
    // complain.
    m_initialised = false;
    OnPreDestroy();

    LOG::l(" Destroying remaining vertex buffers :%d", m_vertexBuffers.GetCount());
    for (int slot = m_vertexBuffers.GetFirstUsed(); slot != -1;)
    {
        // Read before Remove, which frees the slot the walk stands on.
        int next = m_vertexBuffers.GetNextUsed(slot);
        RenderVertexBuffer* buffer = m_vertexBuffers.GetAt(slot);
        m_vertexBuffers.Remove(buffer->m_id);
        // Deleted at once, whatever the reference count and without waiting on the pending list; a
        // buffer still referenced is reported by its own destructor.
        delete buffer;
        slot = next;
    }
    LOG::l(" Destroying remaining face buffers %d", m_faceBuffers.GetCount());
    for (int slot = m_faceBuffers.GetFirstUsed(); slot != -1;)
    {
        int next = m_faceBuffers.GetNextUsed(slot);
        RenderFaceBuffer* buffer = m_faceBuffers.GetAt(slot);
        m_faceBuffers.Remove(buffer->m_id);
        delete buffer;
        slot = next;
    }
    // Buffers that were waiting for their age are no longer in the tables emptied above, so they
    // need this separate step, and it has to come before the device goes.
    DeleteDataBuffersToDelete();

    LOG::l(" Destroy render passes");
    while (RENDERPASS* pass = m_headPass->m_nextPass)
    {
        // Each pass is unhooked from the sentinel before it is deleted. The sentinel itself stays
        // until the destructor.
        m_headPass->m_nextPass = pass->m_nextPass;
        delete pass;
    }
    LOG::l(" Destroy remaining textures");
    DeleteTexturesResources();
    LOG::l(" Destroy device");
    PLATFORMDestroyDevice();
    LOG::l(" Do specific destroy actions");
    OnDestroy();
    LOG::l(" Destroying the main camera");
    DestroyMainCameras();
    LOG::l(" Ready.");
}

void RENDERER::Suspend()
{
    // A counter and not a flag, so suspensions can nest: after two calls drawing starts again with
    // the second Resume.
    ++m_suspendCount;
}

void RENDERER::Resume()
{
    // Must be paired with a Suspend. Nothing stops the count from going below zero, and then a
    // later Suspend would not hold the drawing back.
    --m_suspendCount;
}

void RENDERER::Render()
{
    if (!g_kernel || m_suspendCount > 0)
        return;
    if (!m_initialised)
    {
        Init();
        if (!m_initialised)
        {
            LOG::e("RENDERER::Render - Initialization failed");
            return;
        }
    }
    if (IsDeviceLost())
        return;
    m_currentCamera = m_mainCamera;
    double now = APP::GetAppTime();
    int rate = g_kernel->m_fixedRate;
    // With a fixed rate at most one frame is drawn per kernel step; a rate of zero draws at every
    // call.
    if (rate > 0)
    {
        if (g_kernel->m_steps == m_lastKernelStep)
            return;
        m_lastKernelStep = g_kernel->m_steps;
        // Late means that the time of the next step has already come. At a rate of 60 with 120
        // steps done, that is from 121 / 60, about 2.017 seconds, on.
        bool late = now >= static_cast<double>(g_kernel->m_steps + 1) / rate;
        if (late && m_lateFrames < LATE_FRAMES_SKIPPED_AT_MOST)
        {
            ++m_lateFrames;
            return;
        }
        m_lateFrames = 0;
    }
    ProcessRendering(now);
}

void RENDERER::ProcessRendering(double now)
{
    ++m_fpsFrames;
    // The rate is the average over the period just ended and stays the same until the next one
    // ends: 61 frames in 1.01 seconds give about 60.4.
    if (now - m_fpsTime > FPS_PERIOD_SECONDS)
    {
        m_framesPerSecond = m_fpsFrames / (now - m_fpsTime);
        m_fpsTime = now;
        m_fpsFrames = 0;
    }
    // Both counters describe a single frame, so they restart here; locks of vertex buffers add to
    // the second one.
    m_materialSetups = 0;
    m_vertexBufferLocks = 0;

    if (g_LIGHTManager)
        g_LIGHTManager->PrepareActiveLights();
    // The list is built once per frame and used again by each pass. It follows the buckets, so
    // objects are drawn in ascending render Z.
    m_drawListCount = 0;
    bool reported = false;
    for (QUEUE<RENDEROBJECT>& bucket : m_buckets)
    {
        for (RENDEROBJECT* object = bucket.GetFirst(); object; object = QUEUE<RENDEROBJECT>::GetNext(object))
        {
            if (m_drawListCount == DRAWLIST_SIZE)
            {
                if (!reported)
                    LOG::e("RENDERER::ProcessRendering> draw list full (%d objects): the rest are not drawn",
                           DRAWLIST_SIZE);
                reported = true;
                // Leaves only the current bucket. The following buckets run into the full list
                // again, which is why `reported` limits the message to one per frame.
                break;
            }
            if (g_LIGHTManager)
                g_LIGHTManager->SetUpLightsFor(object);
            m_drawList[m_drawListCount++] = object;
        }
    }
    PLATFORMPrepareShadowmaps();
    if (g_videoPlayer)
        g_videoPlayer->Step();
    for (RENDERPASS* pass = m_headPass->m_nextPass; pass; pass = pass->m_nextPass)
    {
        PLAFTORMUpdateFogValues();
        RunRenderPass(pass);
    }
    // Drawn after the passes and before presenting, so it lies on top of the scene.
    if (g_homeMenuWii)
        g_homeMenuWii->Render();
    PLATFORMPresentBackBuffer();
    m_currentPass = nullptr;
    m_currentCamera = m_mainCamera;
    // Buffers are released after the frame has been presented, not while its passes are still
    // using them.
    UpdateRenderDataBuffers();
}

void RENDERER::RenderAllObjects(CAMERA* camera, int renderFlag, int zMin, int zMax, RENDERPASSMODE mode,
                                int width, int height, float opacity, bool)
{
    // The camera, viewport and opacity are stored even when the flag is 0 and nothing is drawn.
    m_currentCamera = camera;
    m_renderFlag = renderFlag;
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_globalDiffuseOpacity = opacity;
    if (renderFlag == 0)
        return;
    if (camera)
    {
        camera->UpdateCameraComponents(true);
        PLATFORMSetTransformation(RTM_VIEW, &camera->m_viewMatrix);
        PLATFORMSetTransformation(RTM_PROJECTION, &camera->m_projectionMatrix);
    }
    bool reflection = mode == RPM_REFLECTION;
    if (reflection)
    {
        // Without a reflection actor the mirror is the horizontal plane through the origin.
        VECTOR3 normal(0.0f, 1.0f, 0.0f);
        float distance = 0.0f;
        ACTOR* actor = m_currentPass ? m_currentPass->GetReflectionActorObject() : nullptr;
        if (actor)
        {
            VECTOR3 up = actor->GetAng().GetUp();
            float length = std::sqrt(up.Dot(up));
            normal = length > 0.0f ? up * (1.0f / length) : VECTOR3(0.0f, 0.0f, 0.0f);
            // Chosen so that normal · point + distance is 0 at the actor's position: for an
            // upright actor at height 2 the distance is -2. The clip plane below is the same plane
            // with both signs turned, (0, -1, 0) and 2.
            distance = -normal.Dot(actor->GetPos());
        }
        PLANE3 clip;
        clip.m_normal = normal * -1.0f;
        clip.m_d = -distance;
        PLATFORMSetClipPlane(0, &clip);
        PLANE3 mirror;
        mirror.m_normal = normal;
        mirror.m_d = distance;
        MATRIX4 reflect;
        reflect.SetReflection(mirror);
        MATRIX4 view = reflect * m_view;
        // Replaces the view sent from the camera above, so it has to come after that one.
        PLATFORMSetTransformation(RTM_VIEW, &view);
    }
    if (g_LIGHTManager)
        g_LIGHTManager->UpdateLightsForWII();
    if (m_currentPass && m_currentPass->GetUpdateDecals() && g_DECALManager)
        g_DECALManager->UpdateForPass(renderFlag, true);
    for (int i = 0; i < m_drawListCount; ++i)
    {
        RENDEROBJECT* object = m_drawList[i];
        int z = object->GetRenderZ();
        // An object needs at least one bit in common with the flag and none among its excluded
        // bits: with a flag of 4, pass flags of 6 are drawn, unless 4 is also in m_noPassFlags.
        // Both Z limits are inclusive.
        if ((object->m_passFlags & renderFlag) != 0 && (object->m_noPassFlags & renderFlag) == 0 &&
            z >= zMin && z <= zMax)
            object->Render();
    }
    // Taken away again, or the passes that follow would be clipped by the mirror too.
    if (reflection)
        PLATFORMSetClipPlane(0, nullptr);
}

void RENDERER::EnableFog(bool on)
{
    if (on == m_fogEnabled)
        return;
    m_fogEnabled = on;
    PLAFTORMUpdateFogValues();
}

void RENDERER::OverrideFogColor(const GXColor* colour)
{
    // Null ends the override. The colour is copied, so the caller's object need not outlive the
    // call.
    m_fogColorOverride = colour != nullptr;
    if (colour)
        m_overrideFogColor = *colour;
    PLAFTORMUpdateFogValues();
}

void RENDERER::EnableLights(bool on)
{
    if (on != m_lightsEnabled)
        m_lightsEnabled = on;
}

void RENDERER::RO_SetLighting(bool)
{
    LOG::e(" RO_SetLighting - Undefined method");
}

void RENDERER::RO_SetZBias(float)
{
    LOG::e(" RO_SetZBias - Undefined method");
}

int RENDERER::SetUVChannel(int, int)
{
    LOG::e(" SetUVChannel - Undefined method");
    return 0;
}

// Returns the Z actually used, after clamping. The caller has to keep this value for Release: a
// request below RENDERZ_MIN comes back as RENDERZ_MIN.
int RENDERER::Register(RENDEROBJECT* object, int z)
{
    int bucket = BucketOf(z);
    m_buckets[bucket].Queue(object);
    return bucket + RENDERZ_MIN;
}

void RENDERER::Release(RENDEROBJECT* object, int z)
{
    if (z >= RENDERZ_MIN && z <= RENDERZ_MAX)
    {
        // Trusts that the object is in the bucket of this Z, hence the need for the value returned
        // by Register.
        m_buckets[z - RENDERZ_MIN].UnQueue(object);
        return;
    }
    LOG::e("Error - RENDERER::Release> Invalid z sorting:%d, forced to look all tables", z);
    for (QUEUE<RENDEROBJECT>& bucket : m_buckets)
    {
        for (RENDEROBJECT* entry = bucket.GetFirst(); entry; entry = QUEUE<RENDEROBJECT>::GetNext(entry))
        {
            if (entry == object)
            {
                bucket.UnQueue(object);
                // Leaves at once, because the object's link to the next entry can no longer be
                // followed after UnQueue. An object found in no bucket changes nothing.
                return;
            }
        }
    }
}
