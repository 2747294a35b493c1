#define GL_GLEXT_PROTOTYPES 1
#include "app/instanced_renderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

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

enum Attribute : GLuint {
    kPosition = 0,
    kNormal = 1,
    kModel = 2,  // four columns: 2 to 5
    kSize = 6,
    kColour = 7,
};

// GLSL 1.30 in a compatibility context: the camera is whatever beginFrame
// loaded into the fixed-function matrices. Lit per vertex, as GL_LIGHTING
// lights: global ambient 0.2 and the light's ambient 0.2 on the material's
// ambient (its colour), diffuse 0.8, specular 1 with shininess 60 for a
// viewer at infinity, and no specular on faces turned from the light.
const char* const kVertexShader = R"(#version 130
in vec3 position;
in vec3 normal;
in vec4 model0;
in vec4 model1;
in vec4 model2;
in vec4 model3;
in vec4 size;
in vec4 colour;
uniform vec3 lightDirection;
uniform vec3 halfVector;
out vec4 litColour;
void main() {
    mat4 model = mat4(model0, model1, model2, model3);
    vec4 eye = gl_ModelViewMatrix * (model * vec4(position * size.xyz, 1.0));
    vec3 n = normalize(mat3(gl_ModelViewMatrix) * (mat3(model) * normal));
    float diffuse = max(dot(n, lightDirection), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, halfVector), 0.0), 60.0) : 0.0;
    vec3 lit = colour.rgb * (0.2 + 0.2 + 0.8 * diffuse) + vec3(specular);
    litColour = vec4(clamp(lit, 0.0, 1.0), colour.a);
    gl_Position = gl_ProjectionMatrix * eye;
}
)";

const char* const kFragmentShader = R"(#version 130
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
    if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 ||
        major * 10 + minor < 33) {
        throw std::runtime_error(std::string("instanced drawing needs OpenGL 3.3; this display has ") +
                                 (version ? version : "no version"));
    }
}

// Six faces of two triangles each, flat normals, in the fixed-function
// renderer's face order.
std::vector<float> unitBox() {
    std::vector<float> data;
    for (const BoxFace& face : boxFaces(1.0f, 1.0f, 1.0f)) {
        for (int corner : {0, 1, 2, 0, 2, 3}) {
            const auto& v = face.vertices[static_cast<std::size_t>(corner)];
            data.insert(data.end(), {v[0], v[1], v[2], face.normal[0], face.normal[1], face.normal[2]});
        }
    }
    return data;
}

// freeglut's sphere: poles on z, slices turning clockwise about it, and the
// same triangles as its strips, so that Gouraud shading interpolates across
// the same edges.
void unitSphere(std::vector<float>& vertices, std::vector<GLuint>& indices) {
    const float sliceAngle = 2 * static_cast<float>(M_PI) / static_cast<float>(-kSphereSlices);
    const float stackAngle = static_cast<float>(M_PI) / static_cast<float>(kSphereStacks);
    auto add = [&vertices](float x, float y, float z) {
        vertices.insert(vertices.end(), {x, y, z, x, y, z});
    };
    add(0, 0, 1);
    for (int i = 1; i < kSphereStacks; ++i) {
        const float s2 = static_cast<float>(std::sin(stackAngle * static_cast<float>(i)));
        const float c2 = static_cast<float>(std::cos(stackAngle * static_cast<float>(i)));
        for (int j = 0; j < kSphereSlices; ++j) {
            const float s1 = j == 0 ? 0.0f : static_cast<float>(std::sin(sliceAngle * static_cast<float>(j)));
            const float c1 = j == 0 ? 1.0f : static_cast<float>(std::cos(sliceAngle * static_cast<float>(j)));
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
        for (std::size_t k = 0; k + 2 < strip.size(); ++k) {
            indices.insert(indices.end(), {strip[k], strip[k + 1], strip[k + 2]});
        }
    }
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
                m[static_cast<std::size_t>(column * 4 + row)] = static_cast<float>(r[row * 4 + column]);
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
    const char* names[] = {"position", "normal", "model0", "model1", "model2", "model3", "size", "colour"};
    for (GLuint i = 0; i < 8; ++i) glBindAttribLocation(program, i, names[i]);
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

    const float length = std::sqrt(kLight[0] * kLight[0] + kLight[1] * kLight[1] + kLight[2] * kLight[2]);
    const float l[3] = {kLight[0] / length, kLight[1] / length, kLight[2] / length};
    const float hz = l[2] + 1.0f;  // the viewer sits at infinity along +z
    const float hLength = std::sqrt(l[0] * l[0] + l[1] * l[1] + hz * hz);
    glUseProgram(program);
    glUniform3f(glGetUniformLocation(program, "lightDirection"), l[0], l[1], l[2]);
    glUniform3f(glGetUniformLocation(program, "halfVector"), l[0] / hLength, l[1] / hLength,
                hz / hLength);
    glUseProgram(0);

    buildMesh(box, unitBox(), {});
    std::vector<float> sphereVertices;
    std::vector<GLuint> sphereIndices;
    unitSphere(sphereVertices, sphereIndices);
    buildMesh(sphere, sphereVertices, sphereIndices);
}

InstancedRenderer::~InstancedRenderer() {
    for (Mesh* mesh : {&box, &sphere}) {
        glDeleteVertexArrays(1, &mesh->vertexArray);
        const GLuint buffers[] = {mesh->vertices, mesh->indices, mesh->instances};
        glDeleteBuffers(3, buffers);  // zero names are ignored
    }
    glDeleteProgram(program);
}

void InstancedRenderer::buildMesh(Mesh& mesh, const std::vector<float>& vertexData,
                                  const std::vector<GLuint>& indexData) {
    glGenVertexArrays(1, &mesh.vertexArray);
    glBindVertexArray(mesh.vertexArray);

    glGenBuffers(1, &mesh.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexData.size() * sizeof(float)),
                 vertexData.data(), GL_STATIC_DRAW);
    const GLsizei stride = 6 * sizeof(float);
    glEnableVertexAttribArray(kPosition);
    glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(kNormal);
    glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    mesh.count = static_cast<GLsizei>(vertexData.size() / 6);

    if (!indexData.empty()) {
        glGenBuffers(1, &mesh.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);  // recorded in the vertex array
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexData.size() * sizeof(GLuint)),
                     indexData.data(), GL_STATIC_DRAW);
        mesh.count = static_cast<GLsizei>(indexData.size());
    }

    glGenBuffers(1, &mesh.instances);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    const GLsizei instanceStride = sizeof(Instance);
    auto perInstance = [instanceStride](GLuint location, std::size_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, instanceStride,
                              reinterpret_cast<const void*>(offset));
        glVertexAttribDivisor(location, 1);
    };
    for (GLuint column = 0; column < 4; ++column) {
        perInstance(kModel + column, offsetof(Instance, model) + column * 4 * sizeof(float));
    }
    perInstance(kSize, offsetof(Instance, size));
    perInstance(kColour, offsetof(Instance, colour));

    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void InstancedRenderer::setMaterial(const Colour& c) { colour = c; }

void InstancedRenderer::drawBox(const DrawPose& pose, float lx, float ly, float lz) {
    boxes.push_back(instanceAt(pose, {lx, ly, lz, 0.0f}, colour));
}

void InstancedRenderer::drawSphere(const DrawPose& pose, double radius) {
    const auto r = static_cast<float>(radius);
    spheres.push_back(instanceAt(pose, {r, r, r, 0.0f}, colour));
}

void InstancedRenderer::drawInstances(const Mesh& mesh, const std::vector<Instance>& instances) {
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, mesh.instances);
    // A fresh store each frame, so the driver need not wait for the last
    // frame's draw to finish reading the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.data(), GL_STREAM_DRAW);
    glBindVertexArray(mesh.vertexArray);
    const auto count = static_cast<GLsizei>(instances.size());
    if (mesh.indices) {
        glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, count);
    } else {
        glDrawArraysInstanced(GL_TRIANGLES, 0, mesh.count, count);
    }
    glBindVertexArray(0);
}

void InstancedRenderer::finishFrame() {
    glUseProgram(program);
    drawInstances(box, boxes);
    drawInstances(sphere, spheres);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    boxes.clear();
    spheres.clear();
}

}  // namespace gaitlab
