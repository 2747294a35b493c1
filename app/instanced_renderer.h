#pragma once

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "app/frame_renderer.h"

namespace gaitlab {

// Draws a frame's boxes and spheres with one call per shape, for crowds:
// each draw only records a pose, size and colour, and finishFrame sends them
// all at once. The shader lights them as the fixed-function renderer does
// (one light fixed to the eye, per-vertex lighting, the same material and
// the same sphere tessellation), so both renderers draw the same picture.
//
// The call is instanced by vertex pulling rather than glDraw*Instanced:
// every vertex carries its shape's number and its corner of the mesh, and
// the shader fetches the mesh and the shape's record from buffer textures.
// Mesa's software rasteriser (llvmpipe) runs its whole vertex pipeline once
// per instance of an instanced call, which made a crowd slower to draw than
// in immediate mode; one ordinary indexed call per shape avoids that.
//
// Needs a current context of OpenGL 3.1 or later.
class InstancedRenderer : public FrameRenderer {
  public:
    // Compiles the shader and builds the meshes; throws std::runtime_error
    // saying why when the context cannot.
    InstancedRenderer();
    // Releases every GL object; the context must still be current.
    ~InstancedRenderer() override;
    InstancedRenderer(const InstancedRenderer&) = delete;
    InstancedRenderer& operator=(const InstancedRenderer&) = delete;

    void setMaterial(const Colour& colour) override;
    void drawBox(const DrawPose& pose, float lx, float ly, float lz) override;
    void drawSphere(const DrawPose& pose, double radius) override;
    void finishFrame() override;

    // One shape's per-instance attributes, as the shader reads them.
    struct Instance {
        std::array<float, 16> model;  // columns: rotation, then position
        std::array<float, 4> size;    // box edge lengths, or the radius thrice; w unused
        Colour colour;
    };

    // A shape's triangles: its distinct vertices (position, normal) and the
    // corners of its triangles as indices into them.
    struct MeshData {
        std::vector<std::array<float, 3>> positions;
        std::vector<std::array<float, 3>> normals;
        std::vector<GLuint> corners;
    };

  private:
    struct Mesh {
        GLuint vertexArray = 0;
        GLuint meshBuffer = 0;  // positions and normals, read through meshTexture
        GLuint meshTexture = 0;
        GLuint instanceBuffer = 0;  // the frame's Instance records, through instanceTexture
        GLuint instanceTexture = 0;
        GLuint pulls = 0;    // per vertex: (shape, corner) for every shape the buffers hold
        GLuint indices = 0;  // the mesh's corners repeated for every shape
        std::vector<GLuint> corners;
        GLint vertices = 0;        // distinct vertices of one shape
        std::size_t capacity = 0;  // shapes the pulls and indices cover
    };
    void buildMesh(Mesh& mesh, const MeshData& data);
    void reserve(Mesh& mesh, std::size_t shapes);
    void drawShapes(Mesh& mesh, const std::vector<Instance>& instances);

    GLuint program = 0;
    GLint modelViewLocation = -1;
    GLint projectionLocation = -1;
    Mesh box;
    Mesh sphere;
    std::vector<Instance> boxes;
    std::vector<Instance> spheres;
    // Like GL's material, the colour stays across frames until set again.
    Colour colour{0.5f, 0.5f, 0.5f, 1.0f};
};

}  // namespace gaitlab
