/*
 * Tests projectVertex, projectTriangles and boxOutOfSight. A vertex is turned by the camera's yaw
 * and pitch into screen pixels plus a depth, carrying u, v and light through unchanged. Points too
 * close, behind the eye or seen from a non-finite camera come back invisible. projectTriangles
 * keeps a triangle only when all three vertices are visible. Both it and boxOutOfSight are checked
 * against the reference version or against sampled projections.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ReferenceRenderer.h"
#include "RenderTestSupport.h"
#include "render/SoftwareRenderer.h"
#include "render/ViewTransform.h"

namespace brix::render {
namespace {

// Fixed u, v and light, so every projection can be checked to pass them through unchanged.
MeshVertex vertexAt(float x, float y, float z) {
    return {x, y, z, 0.25f, 0.5f, 0.75f};
}

// Exact comparison of all seven fields, with no tolerance.
bool sameProjection(const ProjectedVertex& a, const ProjectedVertex& b) {
    return a.x == b.x && a.y == b.y && a.depth == b.depth && a.u == b.u && a.v == b.v &&
           a.light == b.light && a.visible == b.visible;
}

// For an 848 x 480 frame the centre is (424, 240). Depth is the distance along the view axis, 10
// here.
TEST(ProjectVertex, StraightAheadLandsInTheCentreWithFocal441_6) {
    const Camera camera{0.0, 0.0, 0.0, 0.0, 0.0, 0};
    const ProjectedVertex centre = projectVertex(vertexAt(0, 0, 10), camera, 848, 480);
    EXPECT_TRUE(centre.visible);
    EXPECT_EQ(centre.x, 424.0f);
    EXPECT_EQ(centre.y, 240.0f);
    EXPECT_EQ(centre.depth, 10.0f);
    EXPECT_EQ(centre.u, 0.25f);
    EXPECT_EQ(centre.v, 0.5f);
    EXPECT_EQ(centre.light, 0.75f);
    // One unit right and up at depth 10 moves by 44.16 pixels: +X is right, +Y up.
    const ProjectedVertex offset = projectVertex(vertexAt(1, 1, 10), camera, 848, 480);
    // Worked: 1 * 441.6 / 10 = 44.16, so x = 468.16 and y = 195.84. The expected values are formed
    // in double, rounded to float and compared exactly.
    EXPECT_EQ(offset.x, static_cast<float>(1.0 * 441.6 / 10.0 + 424.0));
    EXPECT_EQ(offset.y, static_cast<float>(240.0 - 1.0 * 441.6 / 10.0));
}

TEST(ProjectVertex, YawAndPitchTurnTheView) {
    // Yaw +90 degrees looks along +X; pitch +90 degrees looks up.
    const double quarter = std::acos(0.0);
    const ProjectedVertex east =
        projectVertex(vertexAt(10, 0, 0), {0, 0, 0, quarter, 0, 0}, 100, 100);
    EXPECT_TRUE(east.visible);
    EXPECT_NEAR(east.depth, 10.0f, 1e-5f);
    // At yaw pi / 2 a point 10 along +X lies straight ahead: depth 10, and x at the centre of the
    // 100-pixel-wide frame.
    EXPECT_NEAR(east.x, 50.0f, 1e-3f);
    const ProjectedVertex above =
        projectVertex(vertexAt(0, 10, 0), {0, 0, 0, 0, quarter, 0}, 100, 100);
    EXPECT_TRUE(above.visible);
    EXPECT_NEAR(above.depth, 10.0f, 1e-5f);
}

TEST(ProjectVertex, NearLimitHidesVertices) {
    const Camera camera{0.5, 0.5, 0.5, 0.0, 0.0, 0};
    struct Case {
        float z;
        bool visible;
    };
    // The near limit lies between 0.08 and 0.09 in front of the eye: offsets 0.05 and 0.08 are
    // hidden and 0.09 is visible. A point 1 behind the eye is hidden too.
    for (const Case c : {Case{0.5f + 0.05f, false}, Case{0.5f + 0.08f, false},
                         Case{0.5f - 1.0f, false}, Case{0.5f + 0.09f, true}, Case{3.0f, true}}) {
        const ProjectedVertex p = projectVertex(vertexAt(0.5f, 0.5f, c.z), camera, 64, 64);
        EXPECT_EQ(p.visible, c.visible) << c.z;
        if (!c.visible) {
            // A hidden vertex comes back equal, field by field, to a default ProjectedVertex.
            EXPECT_TRUE(sameProjection(p, ProjectedVertex{}));
        }
    }
}

TEST(ProjectVertex, NonFiniteCamerasGiveInvisibleVertices) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // NaN or infinite positions and angles, and finite positions as large as 1e300, must each hide
    // the vertex.
    for (const Camera& camera :
         {Camera{nan, 0, 0, 0, 0, 0}, Camera{0, 0, -inf, 0, 0, 0}, Camera{0, 0, 0, nan, 0, 0},
          Camera{0, 0, -1e300, 0, 0, 0}, Camera{1e300, 0, -1e300, 0.3, 0, 0}}) {
        EXPECT_FALSE(projectVertex(vertexAt(1, 2, 3), camera, 64, 64).visible);
    }
}

TEST(ProjectTriangles, KeepsOnlyFullyVisibleGroupsOfThree) {
    const Camera camera{0, 0, 0, 0, 0, 0};
    // A triangle with a vertex 0.05 in front of the eye is dropped whole,
    // as is one with a vertex behind the eye; its neighbour is kept.
    const std::vector<MeshVertex> vertices = {
        vertexAt(-1, 0, 0.05f), vertexAt(-1, 1, 4), vertexAt(1, 1, 4),  // dropped
        vertexAt(-1, 1, 4),     vertexAt(1, 1, 4),  vertexAt(1, 0, 4),  // kept
        vertexAt(0, 0, -3),     vertexAt(1, 1, 4),  vertexAt(1, 0, 4),  // behind: dropped
        vertexAt(0, 0, 5),      vertexAt(1, 0, 5),                      // trailing: ignored
    };
    std::vector<ScreenTriangle> out;
    projectTriangles(vertices, camera, 100, 100, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(sameProjection(out[0].v0, projectVertex(vertices[3], camera, 100, 100)));
    EXPECT_TRUE(sameProjection(out[0].v2, projectVertex(vertices[5], camera, 100, 100)));
    // Expected as each depth over three, summed in this order, because the float result is
    // compared exactly; depths 4, 4, 4 give about 4.
    EXPECT_EQ(out[0].sortDepth, 4.0f / 3.0f + 4.0f / 3.0f + 4.0f / 3.0f);

    std::vector<ScreenTriangle> none;
    // Fewer than three vertices make no triangle, so the output stays empty.
    projectTriangles({vertexAt(0, 0, 5), vertexAt(1, 0, 5)}, camera, 100, 100, none);
    EXPECT_TRUE(none.empty());
}

TEST(ProjectTriangles, MatchesThePlainVersion) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-40.0f, 40.0f);
    std::uniform_real_distribution<double> angle(-3.5, 3.5);
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 3000; ++i)
        vertices.push_back(vertexAt(position(random), position(random), position(random)));
    // Twenty random cameras over 3000 vertices (1000 triangles); the output must agree in count,
    // order and every field.
    for (int trial = 0; trial < 20; ++trial) {
        const Camera camera{position(random), position(random),    position(random),
                            angle(random),    angle(random) / 2.2, 0};
        std::vector<ScreenTriangle> fast, plain;
        projectTriangles(vertices, camera, 848, 480, fast);
        reference::projectTriangles(vertices, camera, 848, 480, plain);
        ASSERT_EQ(fast.size(), plain.size());
        for (std::size_t i = 0; i < fast.size(); ++i) {
            ASSERT_TRUE(sameProjection(fast[i].v0, plain[i].v0));
            ASSERT_TRUE(sameProjection(fast[i].v1, plain[i].v1));
            ASSERT_TRUE(sameProjection(fast[i].v2, plain[i].v2));
            ASSERT_EQ(fast[i].sortDepth, plain[i].sortDepth);
        }
    }
}

// A column left out of a frame must hold no point that the projection puts
// on the frame: random cameras and boxes, with every box judged out of sight
// sampled at its corners, edges and inside. The boxes are small and near the
// camera so that many lie across an edge of the frame, where a loose test
// would show.
TEST(BoxOutOfSight, NoPointOfABoxLeftOutReachesTheFrame) {
    // A fixed seed makes a failure replayable by its reported round and sample.
    std::mt19937 random(20261216);
    std::uniform_real_distribution<double> angle(-3.2, 3.2);
    std::uniform_real_distribution<double> place(-12.0, 12.0);
    std::uniform_real_distribution<float> size(0.0f, 6.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int leftOut = 0;
    int kept = 0;
    for (int round = 0; round < 4000; ++round) {
        const Camera camera{place(random), place(random),       place(random),
                            angle(random), angle(random) / 2.0, 0};
        const ViewTransform view(camera, 848, 480);
        MeshBounds box;
        box.known = true;
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = static_cast<float>(place(random));
            // Each axis is 0 to 6 wide with zero allowed, so flat, thin and point boxes occur.
            box.max[axis] = box.min[axis] + size(random);
        }
        if (!boxOutOfSight(view, box)) {
            ++kept;
            continue;
        }
        ++leftOut;
        for (int sample = 0; sample < 64; ++sample) {
            float point[3];
            for (int axis = 0; axis < 3; ++axis) {
                // Corners and edges first, then points inside.
                const float share =
                    sample < 8 ? static_cast<float>((sample >> axis) & 1) : unit(random);
                point[axis] = box.min[axis] + share * (box.max[axis] - box.min[axis]);
            }
            const ProjectedVertex projected =
                projectVertex(vertexAt(point[0], point[1], point[2]), camera, 848, 480);
            // Points the projection hides, too near or behind the eye, cannot reach the frame, so
            // they are skipped.
            if (!projected.visible) continue;
            // Comparisons are strict, so a point exactly on the frame border counts as on the
            // frame and fails the test.
            const bool offFrame = projected.x < 0.0f || projected.x > 848.0f ||
                                  projected.y < 0.0f || projected.y > 480.0f;
            ASSERT_TRUE(offFrame) << "round " << round << " sample " << sample << " at "
                                  << projected.x << ", " << projected.y;
        }
    }
    // Both answers must be common, or the test shows nothing.
    EXPECT_GT(leftOut, 1000);
    EXPECT_GT(kept, 500);
}

// Bounds not marked known must keep the box even when min and max put it behind the camera.
// Setting known to true makes the same box out of sight.
TEST(BoxOutOfSight, ABoxOfUnknownBoundsIsNeverLeftOut) {
    const ViewTransform view(Camera{0.0, 0.0, 0.0, 0.0, 0.0, 0}, 848, 480);
    MeshBounds behindTheCamera;
    behindTheCamera.min[2] = -20.0f;
    behindTheCamera.max[2] = -10.0f;
    EXPECT_FALSE(boxOutOfSight(view, behindTheCamera));
    behindTheCamera.known = true;
    EXPECT_TRUE(boxOutOfSight(view, behindTheCamera));
}

}  // namespace
}  // namespace brix::render
