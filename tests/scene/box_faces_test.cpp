#include "scene/box_faces.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace gaitlab {
namespace {

using V = std::array<float, 3>;

V minus(const V& a, const V& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V cross(const V& a, const V& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

TEST(BoxFaces, SixFacesInDrawingOrder) {
    const std::array<V, 6> normals = {
        {{-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}}};
    const auto faces = boxFaces(1, 2, 0.5f);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(faces[f].normal, normals[f]) << "face " << f + 1;
}

TEST(BoxFaces, FacesLieOnTheBoxAndWindCounterClockwiseFromOutside) {
    const V half = {0.5f, 1.0f, 0.25f};  // of a 1 x 2 x 0.5 box
    std::map<V, int> corners;
    for (const BoxFace& face : boxFaces(1, 2, 0.5f)) {
        SCOPED_TRACE(::testing::Message() << "normal " << face.normal[0] << "," << face.normal[1]
                                          << "," << face.normal[2]);
        const V& n = face.normal;
        for (int i = 0; i < 4; ++i) {
            const V& v = face.vertices[i];
            ++corners[v];
            // Every vertex is a corner of the box...
            for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(std::abs(v[axis]), half[axis]);
            // ...on the face's own side.
            EXPECT_GT(dot(v, n), 0.0f);
            // Each turn at a vertex is to the left seen from outside.
            const V& next = face.vertices[(i + 1) % 4];
            const V& after = face.vertices[(i + 2) % 4];
            EXPECT_GT(dot(cross(minus(next, v), minus(after, next)), n), 0.0f) << "at vertex " << i;
        }
    }
    // Eight corners, each shared by three faces: 24 vertices in all.
    EXPECT_EQ(corners.size(), 8u);
    for (const auto& [corner, uses] : corners) EXPECT_EQ(uses, 3);
}

}  // namespace
}  // namespace gaitlab
