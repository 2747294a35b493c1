#define GL_GLEXT_PROTOTYPES 1
#include "app/instanced_renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <stdexcept>

#include "scene/box_faces.h"

namespace gaitlab {

namespace {

// glutSolidSphere's tessellation, which the fixed-function renderer draws.
constexpr int kSphereSlices = 20;
constexpr int kSphereStacks = 20;

constexpr GLuint kPull = 0;  // the vertex attribute: (shape, corner)
constexpr int kTexelsPerShape = 6;
constexpr int kTexelsPerCorner = 2;

// GLSL 1.40. Lit per vertex, as GL_LIGHTING lights: global ambient 0.2 and
// the light's ambient 0.2 on the material's ambient (its colour), diffuse 0.8,
// specular 1 with shininess 60 for a viewer at infinity, and no specular on
// faces turned from the light. The camera is the fixed-function modelview
// and projection that beginFrame loaded, handed over as uniforms.
const char* const kVertexShader = R"(#version 140
in ivec2 pull;
uniform samplerBuffer mesh;
uniform samplerBuffer shapes;
uniform mat4 modelView;
uniform mat4 projection;
uniform vec3 lightDirection;
uniform vec3 halfVector;
out vec4 litColour;
void main() {
    int base = 6 * pull.x;
    mat4 model = mat4(texelFetch(shapes, base), texelFetch(shapes, base + 1),
                      texelFetch(shapes, base + 2), texelFetch(shapes, base + 3));
    vec4 size = texelFetch(shapes, base + 4);
    vec4 colour = texelFetch(shapes, base + 5);
    vec3 position = texelFetch(mesh, 2 * pull.y).xyz;
    vec3 normal = texelFetch(mesh, 2 * pull.y + 1).xyz;
    vec4 eye = modelView * (model * vec4(position * size.xyz, 1.0));
    vec3 n = normalize(mat3(modelView) * (mat3(model) * normal));
    float diffuse = max(dot(n, lightDirection), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, halfVector), 0.0), 60.0) : 0.0;
    vec3 lit = colour.rgb * (0.2 + 0.2 + 0.8 * diffuse) + vec3(specular);
    litColour = vec4(clamp(lit, 0.0, 1.0), colour.a);
    gl_Position = projection * eye;
}
)";

const char* const kFragmentShader = R"(#version 140
in vec4 litColour;
out vec4 fragColour;
void main() { fragColour = litColour; }
)";

// The eye-space light initGL sets: directional, from (20, 20, 30).
constexpr float kLight[3] = {20.0f, 20.0f, 30.0f};

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("the crowd shader does not compile: ") + log);
    }
    return shader;
}

void requireVersion() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 31) {
        throw std::runtime_error(
            std::string("instanced drawing needs OpenGL 3.1; this display has ") +
            (version ? version : "no version"));
    }
}

using MeshData = InstancedRenderer::MeshData;

// Four corners and two triangles a face, flat normals, in the fixed-function
// renderer's face order and quad split.
MeshData unitBox() {
    MeshData mesh;
    for (const BoxFace& face : boxFaces(1.0f, 1.0f, 1.0f)) {
        const auto first = static_cast<GLuint>(mesh.positions.size());
        for (const auto& v : face.vertices) {
            mesh.positions.push_back(v);
            mesh.normals.push_back(face.normal);
        }
        for (GLuint corner : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.corners.push_back(first + corner);
    }
    return mesh;
}

// freeglut's sphere: poles on z, slices turning clockwise about it, and the
// same triangles as its strips, so that Gouraud shading interpolates across
// the same edges.
MeshData unitSphere() {
    MeshData mesh;
    const float sliceAngle = 2 * static_cast<float>(M_PI) / static_cast<float>(-kSphereSlices);
    const float stackAngle = static_cast<float>(M_PI) / static_cast<float>(kSphereStacks);
    auto add = [&mesh](float x, float y, float z) {
        mesh.positions.push_back({x, y, z});
        mesh.normals.push_back({x, y, z});
    };
    add(0, 0, 1);
    for (int i = 1; i < kSphereStacks; ++i) {
        const auto s2 = static_cast<float>(std::sin(stackAngle * static_cast<float>(i)));
        const auto c2 = static_cast<float>(std::cos(stackAngle * static_cast<float>(i)));
        for (int j = 0; j < kSphereSlices; ++j) {
            const float s1 =
                j == 0 ? 0.0f : static_cast<float>(std::sin(sliceAngle * static_cast<float>(j)));
            const float c1 =
                j == 0 ? 1.0f : static_cast<float>(std::cos(sliceAngle * static_cast<float>(j)));
            add(c1 * s2, s1 * s2, c2);
        }
    }
    add(0, 0, -1);
    const GLuint bottom = 1 + (kSphereStacks - 1) * kSphereSlices;
    auto ring = [](int stack, int slice) {
        return static_cast<GLuint>(1 + (stack - 1) * kSphereSlices + slice % kSphereSlices);
    };
    // Each stack as freeglut strips it: pairs of (lower, upper) vertices.
    for (int stack = 0; stack < kSphereStacks; ++stack) {
        std::vector<GLuint> strip;
        for (int j = 0; j <= kSphereSlices; ++j) {
            strip.push_back(stack == kSphereStacks - 1 ? bottom : ring(stack + 1, j));
            strip.push_back(stack == 0 ? 0 : ring(stack, j));
        }
        // A strip turns every other triangle round to keep one winding.
        for (std::size_t k = 0; k + 2 < strip.size(); ++k) {
            if (k % 2 == 0) {
                mesh.corners.insert(mesh.corners.end(), {strip[k], strip[k + 1], strip[k + 2]});
            } else {
                mesh.corners.insert(mesh.corners.end(), {strip[k + 1], strip[k], strip[k + 2]});
            }
        }
    }
    return mesh;
}

InstancedRenderer::Instance instanceAt(const DrawPose& pose, std::array<float, 4> size,
                                       const Colour& colour) {
    const auto& p = pose.position;
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p[0], p[1], p[2], 1};
    if (pose.rotation) {
        // ODE keeps three rows of four; the matrix goes to GL by columns.
        const dReal* r = pose.rotation;
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 3; ++row) {
                m[static_cast<std::size_t>(column * 4 + row)] =
                    static_cast<float>(r[row * 4 + column]);
            }
        }
    }
    return InstancedRenderer::Instance{m, size, colour};
}

}  // namespace

InstancedRenderer::InstancedRenderer() {
    requireVersion();
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = 0;
    try {
        fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, kPull, "pull");
    glBindFragDataLocation(program, 0, "fragColour");
    glLinkProgram(program);
    // The program keeps what it needs of its shaders.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[512] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("the crowd shader does not link: ") + log);
    }

    const float length =
        std::sqrt(kLight[0] * kLight[0] + kLight[1] * kLight[1] + kLight[2] * kLight[2]);
    const float l[3] = {kLight[0] / length, kLight[1] / length, kLight[2] / length};
    const float hz = l[2] + 1.0f;  // the viewer sits at infinity along +z
    const float hLength = std::sqrt(l[0] * l[0] + l[1] * l[1] + hz * hz);
    glUseProgram(program);
    glUniform3f(glGetUniformLocation(program, "lightDirection"), l[0], l[1], l[2]);
    glUniform3f(glGetUniformLocation(program, "halfVector"), l[0] / hLength, l[1] / hLength,
                hz / hLength);
    glUniform1i(glGetUniformLocation(program, "mesh"), 0);
    glUniform1i(glGetUniformLocation(program, "shapes"), 1);
    modelViewLocation = glGetUniformLocation(program, "modelView");
    projectionLocation = glGetUniformLocation(program, "projection");
    glUseProgram(0);

    buildMesh(box, unitBox());
    buildMesh(sphere, unitSphere());
}

InstancedRenderer::~InstancedRenderer() {
    for (Mesh* mesh : {&box, &sphere}) {
        glDeleteVertexArrays(1, &mesh->vertexArray);
        const GLuint textures[] = {mesh->meshTexture, mesh->instanceTexture};
        glDeleteTextures(2, textures);
        const GLuint buffers[] = {mesh->meshBuffer, mesh->instanceBuffer, mesh->pulls,
                                  mesh->indices};
        glDeleteBuffers(4, buffers);  // zero names are ignored
    }
    glDeleteProgram(program);
}

void InstancedRenderer::buildMesh(Mesh& mesh, const MeshData& data) {
    std::vector<float> texels;
    for (std::size_t i = 0; i < data.positions.size(); ++i) {
        const auto& p = data.positions[i];
        const auto& n = data.normals[i];
        texels.insert(texels.end(), {p[0], p[1], p[2], 1.0f, n[0], n[1], n[2], 0.0f});
    }
    mesh.vertices = static_cast<GLint>(data.positions.size());
    mesh.corners = data.corners;

    glGenBuffers(1, &mesh.meshBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, mesh.meshBuffer);
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(texels.size() * sizeof(float)),
                 texels.data(), GL_STATIC_DRAW);
    glGenTextures(1, &mesh.meshTexture);
    glBindTexture(GL_TEXTURE_BUFFER, mesh.meshTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, mesh.meshBuffer);

    glGenBuffers(1, &mesh.instanceBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, mesh.instanceBuffer);
    glBufferData(GL_TEXTURE_BUFFER, sizeof(Instance), nullptr, GL_STREAM_DRAW);
    glGenTextures(1, &mesh.instanceTexture);
    glBindTexture(GL_TEXTURE_BUFFER, mesh.instanceTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, mesh.instanceBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);

    glGenVertexArrays(1, &mesh.vertexArray);
    glGenBuffers(1, &mesh.pulls);
    glGenBuffers(1, &mesh.indices);
    glBindVertexArray(mesh.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.pulls);
    glEnableVertexAttribArray(kPull);
    glVertexAttribIPointer(kPull, 2, GL_INT, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);  // recorded in the vertex array
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void InstancedRenderer::reserve(Mesh& mesh, std::size_t shapes) {
    if (shapes <= mesh.capacity) return;
    // Grown by doubling and kept: a crowd only grows, and a frame should
    // not rebuild them.
    std::size_t capacity = std::max<std::size_t>(mesh.capacity * 2, 64);
    while (capacity < shapes) capacity *= 2;
    std::vector<GLint> pulls;
    pulls.reserve(capacity * static_cast<std::size_t>(mesh.vertices) * 2);
    std::vector<GLuint> indices;
    indices.reserve(capacity * mesh.corners.size());
    for (std::size_t shape = 0; shape < capacity; ++shape) {
        for (GLint corner = 0; corner < mesh.vertices; ++corner) {
            pulls.insert(pulls.end(), {static_cast<GLint>(shape), corner});
        }
        const auto first = static_cast<GLuint>(shape * static_cast<std::size_t>(mesh.vertices));
        for (GLuint corner : mesh.corners) indices.push_back(first + corner);
    }
    glBindBuffer(GL_ARRAY_BUFFER, mesh.pulls);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pulls.size() * sizeof(GLint)),
                 pulls.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(mesh.vertexArray);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    mesh.capacity = capacity;
}

void InstancedRenderer::setMaterial(const Colour& c) { colour = c; }

void InstancedRenderer::drawBox(const DrawPose& pose, float lx, float ly, float lz) {
    boxes.push_back(instanceAt(pose, {lx, ly, lz, 0.0f}, colour));
}

void InstancedRenderer::drawSphere(const DrawPose& pose, double radius) {
    const auto r = static_cast<float>(radius);
    spheres.push_back(instanceAt(pose, {r, r, r, 0.0f}, colour));
}

void InstancedRenderer::drawShapes(Mesh& mesh, const std::vector<Instance>& instances) {
    if (instances.empty()) return;
    reserve(mesh, instances.size());
    glBindBuffer(GL_TEXTURE_BUFFER, mesh.instanceBuffer);
    // A fresh store each frame, so the driver need not wait for the last
    // frame's draw to finish reading the old one.
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, mesh.meshTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, mesh.instanceTexture);
    glBindVertexArray(mesh.vertexArray);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(instances.size() * mesh.corners.size()),
                   GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
}

namespace {
// Nearest first: a crowd covers much of the window many times over, and the
// rasteriser skips the fragments of anything behind what it has already
// drawn. Opaque shapes under a depth test give the same picture in any order.
void sortNearestFirst(std::vector<InstancedRenderer::Instance>& instances,
                      const GLfloat* modelView) {
    auto eyeDepth = [modelView](const InstancedRenderer::Instance& shape) {
        const auto& m = shape.model;  // its position is the last column
        return modelView[2] * m[12] + modelView[6] * m[13] + modelView[10] * m[14] + modelView[14];
    };
    // The eye looks down -z: the nearest shape has the largest z.
    // Stable: two figures built on one spot keep the order the scene drew
    // them in, and their coinciding faces resolve as in the fixed-function
    // renderer.
    std::stable_sort(instances.begin(), instances.end(), [&eyeDepth](const auto& a, const auto& b) {
        return eyeDepth(a) > eyeDepth(b);
    });
}

// Drops the shapes wholly outside the view: llvmpipe runs the vertex shader
// on every vertex it is sent, in view or not, and most of a crowd has fallen
// off the slab out of sight. A shape is kept unless a ball around it lies
// wholly beyond one of the view's six planes, so no visible pixel is lost.
void dropOutsideView(std::vector<InstancedRenderer::Instance>& instances, bool spheres,
                     const GLfloat* modelView, const GLfloat* projection) {
    // The clip matrix, projection times model-view, column-major.
    std::array<double, 16> clip{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[k * 4 + row] * modelView[col * 4 + k];
            clip[col * 4 + row] = sum;
        }
    }
    // Each plane is the fourth row plus or minus one of the first three.
    std::array<std::array<double, 4>, 6> planes{};
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            auto& plane = planes[axis * 2 + side];
            const double sign = side == 0 ? 1.0 : -1.0;
            for (int col = 0; col < 4; ++col) {
                plane[col] = clip[col * 4 + 3] + sign * clip[col * 4 + axis];
            }
            const double length =
                std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            for (double& value : plane) value /= length;
        }
    }
    std::erase_if(instances, [&planes, spheres](const InstancedRenderer::Instance& shape) {
        const auto& m = shape.model;  // its position is the last column
        const auto& s = shape.size;
        // A sphere's size is its radius thrice; a box's ball, its half diagonal.
        const double radius =
            spheres ? s[0] : 0.5 * std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (const auto& plane : planes) {
            if (plane[0] * m[12] + plane[1] * m[13] + plane[2] * m[14] + plane[3] < -radius) {
                return true;
            }
        }
        return false;
    });
}
}  // namespace

void InstancedRenderer::finishFrame() {
    GLfloat modelView[16];
    GLfloat projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    dropOutsideView(boxes, false, modelView, projection);
    dropOutsideView(spheres, true, modelView, projection);
    sortNearestFirst(boxes, modelView);
    sortNearestFirst(spheres, modelView);
    glUseProgram(program);
    glUniformMatrix4fv(modelViewLocation, 1, GL_FALSE, modelView);
    glUniformMatrix4fv(projectionLocation, 1, GL_FALSE, projection);
    // Both shapes are closed and wound counter-clockwise seen from outside
    // (freeglut's sphere strips too), so their back faces are always hidden behind
    // their front faces: skipping them changes no pixel and halves the
    // triangles the rasteriser sets up.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    drawShapes(box, boxes);
    drawShapes(sphere, spheres);
    glDisable(GL_CULL_FACE);
    glUseProgram(0);
    // The fixed-function overlay that follows expects the default unit and
    // no buffer textures bound.
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    boxes.clear();
    spheres.clear();
}

}  // namespace gaitlab
