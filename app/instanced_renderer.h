#pragma once

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "app/frame_renderer.h"

namespace gaitlab {

// Draws a frame's boxes and spheres with one instanced call per shape, for
// crowds: each draw only records a pose, size and colour, and finishFrame
// sends them all at once. The shader lights them as the fixed-function
// renderer does (one light fixed to the eye, per-vertex lighting, the same
// material), so both renderers draw the same picture.
//
// Needs a current context of OpenGL 3.3 or later (a compatibility context:
// the camera comes from the fixed-function matrices beginFrame loads).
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

  private:
    struct Mesh {
        GLuint vertexArray = 0;
        GLuint vertices = 0;   // position and normal, interleaved
        GLuint indices = 0;    // 0 for a mesh drawn as plain triangles
        GLuint instances = 0;  // the frame's Instance records
        GLsizei count = 0;     // vertices or indices per instance
    };
    void buildMesh(Mesh& mesh, const std::vector<float>& vertexData,
                   const std::vector<GLuint>& indexData);
    void drawInstances(const Mesh& mesh, const std::vector<Instance>& instances);

    GLuint program = 0;
    Mesh box;
    Mesh sphere;
    std::vector<Instance> boxes;
    std::vector<Instance> spheres;
    // Like GL's material, the colour stays across frames until set again.
    Colour colour{0.5f, 0.5f, 0.5f, 1.0f};
};

}  // namespace gaitlab
