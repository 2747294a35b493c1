// Figures draw through the renderer interface: every segment once, in
// creation order, where its body is, in the program's materials. This
// executable links no graphics library at all.
#include <gtest/gtest.h>

#include "humanoid_fixture.h"
#include "support/recording_renderer.h"

namespace gaitlab {
namespace {

using testing::HumanoidWorld;
using testing::Program;
using testing::RecordingRenderer;

class Drawing : public HumanoidWorld {};

// Edge lengths at scale 1.3 (torso 1 x 2 x 0.5, arm segments 0.5 x 1.5 x 0.4,
// thighs 0.6 x 1.7 x 0.5, shins 0.5 x 1.7 x 0.5), the head a sphere of 0.65.
const std::array<double, 3> kSizes[10] = {
    {1.3, 2.6, 0.65},   {0.65, 0, 0},       {0.65, 1.95, 0.52}, {0.65, 1.95, 0.52},
    {0.65, 1.95, 0.52}, {0.65, 1.95, 0.52}, {0.78, 2.21, 0.65}, {0.78, 2.21, 0.65},
    {0.65, 2.21, 0.65}, {0.65, 2.21, 0.65}};

// The shapes of a figure's draw in order, materials left out.
std::vector<RecordingRenderer::Call> shapes(const RecordingRenderer& renderer) {
    std::vector<RecordingRenderer::Call> drawn;
    for (const auto& call : renderer.calls) {
        if (call.kind != "material") drawn.push_back(call);
    }
    return drawn;
}

TEST_F(Drawing, EverySegmentOnceInCreationOrderAtItsBody) {
    auto figure = build(Program::Lab);
    step(20);  // fallen and turning, so positions and rotations are not the built ones
    RecordingRenderer renderer;
    figure->draw(renderer);

    const std::vector<RecordingRenderer::Call> drawn = shapes(renderer);
    const auto segments = testing::namedSegments(*figure);
    ASSERT_EQ(drawn.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].kind, i == testing::Head ? "sphere" : "box");
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(drawn[i].size[k], kSizes[i][k], 1e-6);
            // Positions cross into drawing in single precision.
            EXPECT_EQ(drawn[i].position[k],
                      static_cast<float>(dBodyGetPosition(segments[i]->getBody())[k]));
        }
        EXPECT_EQ(drawn[i].rotation, dBodyGetRotation(segments[i]->getBody()));
    }
}

TEST_F(Drawing, LabFigureIsDarkRedAndTheBenchMarksItsLeftForearmOlive) {
    const Colour darkRed{0.5f, 0.0f, 0.0f, 1.0f};
    const Colour olive{0.5f, 0.5f, 0.0f, 1.0f};
    struct Row {
        Program program;
        // The material in force for each segment, in creation order.
        std::array<Colour, 10> materials;
    };
    std::array<Colour, 10> benchMaterials;
    benchMaterials.fill(darkRed);
    benchMaterials[testing::LForearm] = olive;
    std::array<Colour, 10> labMaterials;
    labMaterials.fill(darkRed);
    for (const Row& row : {Row{Program::Lab, labMaterials}, Row{Program::Bench, benchMaterials}}) {
        auto figure = build(row.program);
        RecordingRenderer renderer;
        figure->draw(renderer);
        ASSERT_FALSE(renderer.calls.empty());
        ASSERT_EQ(renderer.calls.front().kind, "material")
            << "a figure sets its own material first";
        Colour current{};
        int segment = 0;
        for (const auto& call : renderer.calls) {
            if (call.kind == "material") {
                current = call.colour;
            } else {
                EXPECT_EQ(current, row.materials[segment]) << "segment " << segment;
                ++segment;
            }
        }
        EXPECT_EQ(segment, 10);
        EXPECT_EQ(current, darkRed) << "the figure leaves its body colour in force";
    }
}

}  // namespace
}  // namespace gaitlab
