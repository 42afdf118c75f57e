// A frame's frustum tests: 6000 boxes scattered round a camera, classified by the camera frustum of each
// kind, beside a reference that tests every corner of each box against six planes with no early rejection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchRatios.h"
#include "scene/Camera.h"
#include "scene/CameraFrustum.h"

namespace
{
constexpr int BOXES = 6000;

// The seed is fixed, so each benchmark gets an identical set of boxes and their times can be
// compared.
std::vector<BOUNDINGBOX> Boxes()
{
    std::vector<BOUNDINGBOX> boxes(BOXES);
    unsigned int seed = 12345;
    auto next = [&seed]()
    {
        // A linear congruential generator that wraps at 32 bits. Bits 8 to 23 are used, and
        // dividing by 65535 gives values from 0 to 1 with both ends possible.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (BOUNDINGBOX& box : boxes)
    {
        // Centres lie within 200 units of the origin in x and z and 20 in y; with the half size
        // below, boxes are 1 to 9 units wide.
        const VECTOR3 centre(next() * 400.0f - 200.0f, next() * 40.0f - 20.0f, next() * 400.0f - 200.0f);
        const float half = 0.5f + next() * 4.0f;
        box.Set(centre - VECTOR3(half, half, half), centre + VECTOR3(half, half, half));
        box.UpdateAABB();
    }
    return boxes;
}

// Inverse of view times projection, from which the frustum is built. The orthographic size of 100
// by 75 keeps the 4:3 aspect that Frustum passes on.
MATRIX4 InverseViewProjection(bool perspective)
{
    MATRIX4 view;
    view.SetLookAtLH(VECTOR3(0.0f, 5.0f, -50.0f), VECTOR3(0.0f, 0.0f, 0.0f), VECTOR3::UP);
    MATRIX4 projection;
    if (perspective)
        projection = PerspectiveProjectionLH(0.81728f, 4.0f / 3.0f, 0.9f, 300.0f);
    else
        projection.SetMatrixOrthoLH(100.0f, 75.0f, 0.9f, 300.0f);
    return (view * projection).GetInverse();
}

CAMERAFRUSTUM Frustum(int kind)
{
    CAMERAFRUSTUM frustum;
    const VECTOR3 eye(0.0f, 5.0f, -50.0f);
    VECTOR3 forward = (VECTOR3(0.0f, 0.0f, 0.0f) - eye).Normal();
    // Left-handed basis: world up crossed with forward gives right, and forward crossed with right
    // gives an up at right angles to both. The eye and target must match those in
    // InverseViewProjection.
    VECTOR3 right = VECTOR3::UP.Cross(forward).Normal();
    VECTOR3 up = forward.Cross(right);
    if (kind == FRUSTUM_PERSPECTIVE)
        frustum.UpdatePerspective(InverseViewProjection(true), 0.81728f, 4.0f / 3.0f, 0.9f, 300.0f, eye,
                                  forward, up);
    else if (kind == FRUSTUM_ORTHOGONAL)
        frustum.UpdateOrthogonal(InverseViewProjection(false), 100.0f, 4.0f / 3.0f, 0.9f, 300.0f, eye,
                                 forward, up);
    else
        frustum.UpdatePlanes(InverseViewProjection(true));
    return frustum;
}

// Counts boxes that are not wholly outside, so those crossing the border are kept too.
void BM_Frustum(benchmark::State& state, int kind)
{
    std::vector<BOUNDINGBOX> boxes = Boxes();
    CAMERAFRUSTUM frustum = Frustum(kind);
    for (auto _ : state)
    {
        int kept = 0;
        for (BOUNDINGBOX& box : boxes)
            kept += frustum.Test(box) != FRUSTUM_OUTSIDE ? 1 : 0;
        benchmark::DoNotOptimize(kept);
    }
}

// Every corner of every box against the six planes of the same volume.
void BM_Reference(benchmark::State& state, int)
{
    // The int parameter is unnamed and unused, so the three registered variants do the same work;
    // they exist to give each BM_Frustum variant a partner of the same name.
    std::vector<BOUNDINGBOX> boxes = Boxes();
    CAMERAFRUSTUM planes = Frustum(FRUSTUM_PLANES);
    for (auto _ : state)
    {
        int kept = 0;
        for (const BOUNDINGBOX& box : boxes)
        {
            bool outside = false;
            for (int p = 0; p < CAMERAFRUSTUM::PLANE_COUNT; ++p)
            {
                const PLANE3& plane = planes.GetPlane(p);
                int below = 0;
                for (const VECTOR3& corner : box.m_corners)
                    below += plane.m_normal.Dot(corner) + plane.m_d < 0.0f ? 1 : 0;
                // A box is rejected when its 8 corners all lie behind one plane. Corners behind
                // different planes, say 4 and 4, keep it. The loop goes on after a rejection, so
                // the cost does not depend on where the box lies.
                outside = outside || below == 8;
            }
            kept += outside ? 0 : 1;
        }
        benchmark::DoNotOptimize(kept);
    }
}

BENCHMARK_CAPTURE(BM_Frustum, perspective, FRUSTUM_PERSPECTIVE)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frustum, orthogonal, FRUSTUM_ORTHOGONAL)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frustum, planes, FRUSTUM_PLANES)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reference, perspective, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reference, orthogonal, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reference, planes, 0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, "Frustum tests of 6000 boxes, camera frustum / every-corner reference",
                         "BM_Frustum", "BM_Reference");
}
