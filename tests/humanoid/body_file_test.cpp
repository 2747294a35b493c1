// The body file reader: the built-in bodies read, and every way a file can
// fail to be a body is one line naming the file, the place and the fault.
#include "humanoid/body_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "humanoid/body_bounds.h"
#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "io/file_error.h"
#include "support/chain_body.h"
#include "support/temp_dir.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

using nlohmann::json;

// The text is parsed anew on each call and the tree handed back by value, so a caller may damage
// its copy without changing the embedded body or what the next caller gets. The name must match
// exactly.
json builtInJson(const std::string& name) {
    for (const EmbeddedBody& body : embeddedBodies()) {
        if (body.name == name) return json::parse(body.text);
    }
    // A fatal gtest assertion may only stand in a function returning void. An unknown name is
    // therefore recorded as a failure that lets the run go on, and the empty object after it gives
    // the caller a value.
    ADD_FAILURE() << "no built-in body " << name;
    return json::object();
}

// The rows of kDamaged are written against this body and pick its parts by position, as in
// joints[3] for r_elbow and channels[2] for the channel that drives it. Reordering its joints,
// channels or senses makes those rows damage something else.
json soundJson() { return builtInJson("sound"); }

TEST(BodyFile, TheBuiltInBodiesRead) {
    const struct {
        const char* name;
        std::size_t segments, joints;
        int inputs, outputs;
    } bodies[] = {
        {"lab", 10, 9, 9, 8},
        {"bench", 10, 9, 9, 8},
        {"sound", 10, 9, 9, 8},
        // Arms held, hips and ankles turning both ways, feet: a gait clock,
        // tilt and its rate, the centre of mass's speed and its offset from
        // the stance foot, two foot contacts and four hip angles.
        {"walker", 10, 9, 17, 10},
        // The walker's senses and outputs for its own legs.
        {"stocky", 10, 9, 17, 10},
        // Four of the walker's legs under a level torso: four foot contacts
        // and eight hip angles in, five outputs a leg.
        {"hound", 14, 13, 23, 20},
        // The walker's, and the heading it is asked for and the speed.
        {"walker-steer", 10, 9, 19, 10},
    };
    std::vector<std::string> named;
    for (const auto& b : bodies) {
        SCOPED_TRACE(b.name);
        named.emplace_back(b.name);
        const std::shared_ptr<const BodyDefinition> body = builtInBody(b.name);
        EXPECT_EQ(body->name, b.name);
        EXPECT_EQ(body->segments.size(), b.segments);
        EXPECT_EQ(body->joints.size(), b.joints);
        EXPECT_EQ(body->inputCount(), b.inputs);
        EXPECT_EQ(body->outputCount(), b.outputs);
    }
    EXPECT_EQ(builtInBodyNames(), named);
}

// The comparisons are exact, with no tolerance, so the expected values must be worked out in the
// same precision as the body's. A sum taken in double, or rounded at another point, may differ in
// the last bit and fail.
TEST(BodyFile, LengthsAndPlacesAreSinglePrecisionAsWritten) {
    const std::shared_ptr<const BodyDefinition> sound = builtInBody("sound");
    const SegmentDefinition& arm = sound->segments[sound->segmentIndex("r_upper_arm")];
    // 1.5 times the old scale of 1.3, as the figure computed it in float.
    EXPECT_EQ(arm.size[1], static_cast<float>(1.3f * 1.5));
    // Half the torso's width and half the arm's: 0.65 + 0.325 puts the centre at about -0.975, on
    // the negative side of x.
    EXPECT_EQ(arm.centre[0], -(1.3f / 2 + 0.65f / 2));
    // The three lengths add up to 5.72, so the ground lies at about -5.72. Each addition rounds in
    // float, which is why the sum is written out and not given as one number.
    EXPECT_EQ(sound->ground, -(1.3f + 2.21f + 2.21f));
    // Joint 3 is the right elbow, and at(1) is the high stop of its only axis. The stops are
    // optional, so this line relies on the body giving them.
    EXPECT_EQ(sound->joints[3].axes[0].stops->at(1), 2.51328f);
}

// Reading the canonical text back must give the same hash, though the second read goes by another
// file name: the name has no part in it. A single changed number, the speed limit, must give
// another hash.
TEST(BodyFile, TheHashIsOfTheTextAsReadBackAndChangesWithIt) {
    const std::string text = soundJson().dump();
    const BodyDefinition a = parseBody(text, "a.json");
    EXPECT_EQ(parseBody(a.canonical, "b.json").hash, a.hash);
    json changed = soundJson();
    changed["limits"]["speed"] = 201;
    EXPECT_NE(parseBody(changed.dump(), "c.json").hash, a.hash);
}

// The recipe is the evolution tool's to judge: the body reader keeps it as
// it was written, a part of the body's text and hash like any other.
TEST(BodyFile, KeepsTheRecipeAsWrittenForTheEvolutionTool) {
    EXPECT_EQ(json::parse(builtInBody("walker")->evolution), builtInJson("walker")["evolution"]);
    EXPECT_EQ(builtInBody("sound")->evolution, "");
    json recipe = soundJson();
    recipe["evolution"] = {{"trainPushLeast", 0.5}, {"fitness", "dance"}};
    const BodyDefinition read = parseBody(recipe.dump(), "r.json");
    EXPECT_EQ(json::parse(read.evolution), recipe["evolution"]);
    EXPECT_NE(read.hash, parseBody(soundJson().dump(), "s.json").hash);
}

// The stocky biped and the hound are there to show the walker's recipe works
// on bodies it was never tuned on, so they must keep carrying it unchanged.
TEST(BodyFile, TheBodiesThatTryTheWalkersRecipeCarryItUnchanged) {
    const json walker = json::parse(builtInBody("walker")->evolution);
    for (const char* name : {"stocky", "hound"}) {
        EXPECT_EQ(json::parse(builtInBody(name)->evolution), walker) << name;
    }
}

TEST(BodyFile, ASenseSetNamedOrGivenAsAList) {
    const std::shared_ptr<const BodyDefinition> sound = builtInBody("sound");
    EXPECT_EQ(sound->senseSet, "balance");
    // The result is a body of its own; the shared one is const and keeps its balance set. The
    // first sense is checked as well as the count, since balance also gives nine inputs and the
    // count alone would not show that the set had changed.
    const BodyDefinition posture = withSenseSet(*sound, "posture");
    EXPECT_EQ(posture.inputCount(), 9);
    EXPECT_EQ(posture.senses[0].kind, SenseKind::Height);
    // The set's name comes from the caller here and not from a file, so the error expected is an
    // invalid argument and not a line about a place in a file.
    EXPECT_THROW(withSenseSet(*sound, "smell"), std::invalid_argument);

    json listed = soundJson();
    // A list in place of a set's name. Its two senses make three inputs, so a body's inputs cannot
    // be counted by counting its senses.
    listed["senses"] = json::array(
        {{{"kind", "clock"}, {"steps", 30}}, {{"kind", "footContact"}, {"segment", "l_shin"}}});
    const BodyDefinition body = parseBody(listed.dump(), "listed.json");
    EXPECT_EQ(body.senseSet, "");
    EXPECT_EQ(body.inputCount(), 3);
}

// One case of a table: why labels the failure trace, damage edits a freshly parsed body in place,
// and says is what the refusal must contain. A row should leave one fault only, so whatever else
// its damage would upset has to be put right in the same lambda. The mirror table uses the same
// type with the walker as its body.
struct DamagedRow {
    const char* why;
    // The edit is made on the parsed tree, not on the text, so parseBody still gets well-formed
    // JSON and has to refuse it for what it says.
    std::function<void(json&)> damage;
    const char* says;  // the place and the fault, after "sound.json: "
};

// clang-format off
const DamagedRow kDamaged[] = {
    // A field left out, at the top and deep inside.
    {"no limits", [](json& j) { j.erase("limits"); }, "missing field 'limits'"},
    {"a joint without axes", [](json& j) { j["joints"][3].erase("axes"); },
     "joints[3]: missing field 'axes'"},
    // A field of the wrong type.
    {"a size that is text", [](json& j) { j["segments"][0]["size"] = "big"; },
     "segments[0].size: expected an array of 3 numbers"},
    {"a size of two numbers", [](json& j) { j["segments"][0]["size"] = {1, 2}; },
     "segments[0].size: expected an array of 3 numbers"},
    {"a fractional sweep count", [](json& j) { j["world"]["iterations"] = 2.5; },
     "world.iterations: expected a whole number"},
    {"a joint kind that is a number", [](json& j) { j["joints"][1]["kind"] = 1; },
     "joints[1].kind: expected a string"},
    // Sizes and masses that no segment can have.
    {"a negative length", [](json& j) { j["segments"][2]["size"][1] = -1.95; },
     "segments[2].size[1]: must be greater than 0"},
    {"a zero radius", [](json& j) { j["segments"][1]["radius"] = 0; },
     "segments[1].radius: must be greater than 0"},
    {"a zero density", [](json& j) { j["segments"][4]["mass"] = {{"density", 0}}; },
     "segments[4].mass.density: must be greater than 0"},
    {"a negative total mass", [](json& j) { j["segments"][4]["mass"] = {{"total", -2}}; },
     "segments[4].mass.total: must be greater than 0"},
    {"a box with a radius", [](json& j) { j["segments"][0]["radius"] = 1; },
     "segments[0].radius: a box has a size, not a radius"},
    // Axes.
    {"a hinge axis of zero length", [](json& j) { j["joints"][3]["axes"][0]["axis"] = {0, 0, 0}; },
     "joints[3].axes[0].axis: an axis of zero length"},
    {"a neck axis of zero length", [](json& j) { j["joints"][0]["axes"][1]["axis"] = {0, 0, 0}; },
     "joints[0].axes[1].axis: an axis of zero length"},
    {"a universal joint's axes not at right angles",
     [](json& j) { j["joints"][0]["axes"][1]["axis"] = {1, 1, 0}; },
     "joints[0].axes[1].axis: a universal joint's axes must be perpendicular"},
    {"a hinge given two axes",
     [](json& j) { j["joints"][3]["axes"].push_back(j["joints"][3]["axes"][0]); },
     "joints[3].axes: a hinge has 1 axis"},
    // Joints that join nothing, or a segment to itself.
    {"a joint's child is its parent", [](json& j) { j["joints"][5]["child"] = "torso"; },
     "joints[5].child: a joint's child is its parent"},
    {"a joint to a segment there is not", [](json& j) { j["joints"][2]["child"] = "tail"; },
     "joints[2].child: no segment 'tail'"},
    {"an anchor on neither end", [](json& j) { j["joints"][3]["anchor"]["on"] = "torso"; },
     "joints[3].anchor.on: the anchor must lie on the joint's parent or child"},
    // Segments not joined into one tree.
    {"a shin joined to nothing",
     [](json& j) { j["joints"].erase(8); j["channels"].erase(7);
                   j["senseSets"]["posture"].erase(8); },
     "segments[9]: joined to no other segment"},
    {"a shin with two parents", [](json& j) { j["joints"][8]["child"] = "r_shin"; },
     "joints[8].child: 'r_shin' is already the child of joints[7]"},
    {"a loop through the head",
     [](json& j) {
         j["joints"][0]["parent"] = "head";
         j["joints"][0]["child"] = "torso";
         j["joints"][0]["anchor"]["on"] = "torso";
         json extra = j["joints"][3];
         extra["name"] = "r_hand";
         extra["parent"] = "r_forearm";
         extra["child"] = "head";
         extra["anchor"]["on"] = "head";
         j["joints"].push_back(extra);
     },
     "the joints make a loop"},
    // A fixed joint has no anchor or axes, and nothing to drive or read.
    {"a fixed joint given axes",
     [](json& j) { j["joints"][3]["kind"] = "fixed"; j["joints"][3].erase("anchor"); },
     "joints[3].axes: no such field"},
    {"a channel on a fixed joint",
     [](json& j) { j["joints"][3] = {{"name", "r_elbow"}, {"kind", "fixed"},
                                     {"parent", "r_upper_arm"}, {"child", "r_forearm"}}; },
     "channels[2].joint: joint 'r_elbow' is fixed: it has no axis"},
    {"the angle of a fixed joint",
     [](json& j) { j["joints"][3] = {{"name", "r_elbow"}, {"kind", "fixed"},
                                     {"parent", "r_upper_arm"}, {"child", "r_forearm"}};
                   j["channels"].erase(2); },
     "joint 'r_elbow' is fixed: it has no angle"},
    // Channels that drive nothing.
    {"a channel naming no joint", [](json& j) { j["channels"][2]["joint"] = "r_wrist"; },
     "channels[2].joint: no joint 'r_wrist'"},
    {"a channel on an axis the hinge lacks", [](json& j) { j["channels"][0]["axis"] = 1; },
     "channels[0].axis: joint 'r_shoulder' has axes 0..0"},
    {"a target channel without target settings",
     [](json& j) { j["joints"][3]["axes"][0].erase("target"); },
     "channels[2].control: joint 'r_elbow' axis 0 has no target settings"},
    {"a held axis that a channel drives too",
     [](json& j) {
         j["channels"][0] = {{"joint", "neck"}, {"control", "torque"}};
         j["joints"][0]["axes"][0]["torque"] = 5;
     },
     "channels[0]: joint 'neck' axis 0 is held, and cannot be driven too"},
    // Senses.
    {"an unknown sense", [](json& j) { j["senseSets"]["balance"][1]["kind"] = "smell"; },
     "senseSets.balance[1].kind: unknown 'smell'"},
    {"a sense set that is not there", [](json& j) { j["senses"] = "smell"; },
     "senses: no sense set 'smell' in senseSets"},
    {"a sense reading a joint there is not",
     [](json& j) { j["senseSets"]["posture"][3]["joint"] = "r_wrist"; },
     "senseSets.posture[3].joint: no joint 'r_wrist'"},
    // Stops.
    {"stops in the wrong order", [](json& j) { j["joints"][3]["axes"][0]["stops"] = {2.5, 0}; },
     "joints[3].axes[0].stops: the low stop is above the high one"},
    {"a stop past a half turn", [](json& j) { j["joints"][3]["axes"][0]["stops"] = {0, 4}; },
     "joints[3].axes[0].stops: stops must lie within -pi..pi"},
    // Feet and the ground.
    {"a round foot", [](json& j) { j["feet"] = {"head"}; },
     "feet[0]: a foot must be a box"},
    {"feet above the ground", [](json& j) { j["ground"] = -7; },
     "ground: no foot stands on the ground"},
    {"a segment under the ground", [](json& j) { j["ground"] = -5; },
     "ground: segment 'r_shin' reaches below the ground"},
    // A misspelt field is not silently left out.
    {"colour spelt otherwise",
     [](json& j) { j["segments"][0]["color"] = j["segments"][0]["colour"]; },
     "segments[0].color: no such field"},
    {"a limit of zero", [](json& j) { j["limits"]["speed"] = 0; },
     "limits.speed: must be greater than 0"},
    {"an unknown skating measure", [](json& j) { j["skating"] = "heel"; },
     "skating: unknown 'heel' (one of soleCentre, flatSole)"},
    // The evolution tool reads the recipe itself (tests/evolve/run_recipe_test.cpp).
    {"a recipe that is not an object", [](json& j) { j["evolution"] = 5; },
     "evolution: expected an object"},
    // Numbers the engine cannot be handed: each bounded where its arithmetic
    // stays finite and its checks hold, far beyond any figure's.
    {"a turn whose squared length overflows",  // normalised, it was all zeros
     [](json& j) { j["segments"][0]["orientation"] = {1e200, 0, 0, 0}; },
     "segments[0].orientation[0]: must be from -1000000 to 1000000"},
    {"an axis whose squared length overflows",
     [](json& j) { j["joints"][3]["axes"][0]["axis"] = {0, 0, -1e200}; },
     "joints[3].axes[0].axis[2]: must be from -1000000 to 1000000"},
    {"a speck", [](json& j) { j["segments"][2]["size"][1] = 1e-4; },
     "segments[2].size[1]: must be from 0.001 to 1000"},
    {"a head the size of a hill", [](json& j) { j["segments"][1]["radius"] = 5000; },
     "segments[1].radius: must be from 0.001 to 1000"},
    {"a head far away", [](json& j) { j["segments"][1]["centre"][1] = 1e5; },
     "segments[1].centre[1]: must be from -1000 to 1000"},
    {"a density that weighs nothing",
     [](json& j) { j["segments"][4]["mass"] = {{"density", 1e-320}}; },
     "segments[4].mass.density: gives a mass of 6.59e-321, where a segment's must be from 0.0001 "
     "to 1000000"},
    {"a total past any weight", [](json& j) { j["segments"][4]["mass"] = {{"total", 1e300}}; },
     "segments[4].mass.total: must be from 0.0001 to 1000000"},
    {"a thigh twelve thousand times its shin",
     [](json& j) { j["segments"][6]["mass"] = {{"density", 1e4}}; },
     "joints[7]: joins 'r_thigh' and 'r_shin', whose masses differ 12000-fold, where at most "
     "10000-fold holds together"},
    {"an anchor far off its segment",
     [](json& j) { j["joints"][3]["anchor"]["at"] = {0, -1000, 1}; },
     "joints[3].anchor.at[1]: must be from -10 to 10"},
    {"torques that overflow within a step",
     [](json& j) { j["joints"][3]["axes"][0]["torque"] = 1e300; },
     "joints[3].axes[0].torque: must be greater than 0 and at most 1000000"},
    {"a motor gain past any speed",
     [](json& j) { j["joints"][3]["axes"][0]["target"]["gain"] = 1e5; },
     "joints[3].axes[0].target.gain: must be greater than 0 and at most 10000"},
    {"a target past a half turn",
     [](json& j) { j["joints"][1]["axes"][0]["target"]["range"] = {-4, 4}; },
     "joints[1].axes[0].target.range: a range must lie within -pi..pi"},
    {"a hold past any torque", [](json& j) { j["joints"][0]["axes"][1]["hold"]["torque"] = 1e7; },
     "joints[0].axes[1].hold.torque: must be greater than 0 and at most 1000000"},
    {"gravity of a neutron star", [](json& j) { j["world"]["gravity"] = -1e5; },
     "world.gravity: must be from -1000 to 1000"},
    {"constraints softer than none", [](json& j) { j["world"]["cfm"] = 5; },
     "world.cfm: must be from 0 to 1"},
    {"a friction that is all but infinite",
     [](json& j) { j["world"]["contact"]["friction"] = 1e30; },
     "world.contact.friction: must be at most 1000, or \"infinite\""},
    {"bounces only past the runaway speed",
     [](json& j) { j["world"]["contact"]["bounceVelocity"] = 1e7; },
     "world.contact.bounceVelocity: must be from 0 to 1000000"},
    {"a speed limit the engine fails before", [](json& j) { j["limits"]["speed"] = 1e7; },
     "limits.speed: must be greater than 0 and at most 1000000"},
    {"a drift limit past the figure's world", [](json& j) { j["limits"]["anchorDrift"] = 1e4; },
     "limits.anchorDrift: must be greater than 0 and at most 1000"},
    {"a sense over next to nothing",
     [](json& j) { j["senseSets"]["balance"][2]["scale"] = 1e-5; },
     "senseSets.balance[2].scale: must be from 0.001 to 1000"},
    {"ground far below", [](json& j) { j["ground"] = -1e5; },
     "ground: must be from -1000 to 1000"},
    // Counts past any figure, refused before a single entry is read.
    {"501 segments",
     [](json& j) {
         for (int i = 0; i < 491; ++i) {
             json head = j["segments"][1];
             head["name"] = "head" + std::to_string(i);
             j["segments"].push_back(head);
         }
     },
     "segments: 501 segments where at most 500 belong"},
    {"500 joints",
     [](json& j) { while (j["joints"].size() < 500) j["joints"].push_back(j["joints"][3]); },
     "joints: 500 joints where at most 499 belong"},
    {"1001 channels",
     [](json& j) { while (j["channels"].size() < 1001) j["channels"].push_back(j["channels"][0]); },
     "channels: 1001 channels where at most 1000 belong"},
    {"1001 senses",
     [](json& j) {
         json& senses = j["senseSets"]["balance"];
         while (senses.size() < 1001) senses.push_back(senses[0]);
     },
     "senseSets.balance: 1001 senses where at most 1000 belong"},
    {"65 sense sets",
     [](json& j) {
         const json balance = j["senseSets"]["balance"];
         for (int i = 0; i < 63; ++i) j["senseSets"]["set" + std::to_string(i)] = balance;
     },
     "senseSets: 65 sense sets where at most 64 belong"},
};
// clang-format on

TEST(BodyFile, EachDamageIsOneLineNamingThePlace) {
    // Each row starts from an undamaged body, so the order of the rows does not matter. An
    // exception of another type is not caught here: it fails the test and ends the loop, leaving
    // the later rows untried.
    for (const DamagedRow& row : kDamaged) {
        SCOPED_TRACE(row.why);
        json body = soundJson();
        row.damage(body);
        try {
            parseBody(body.dump(), "sound.json");
            // Reached only when parseBody returns, that is, when the damage was accepted. The
            // failure is not fatal, so the remaining rows still run.
            ADD_FAILURE() << "read without complaint";
        } catch (const BodyFileError& error) {
            const std::string message = error.what();
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the message begins with the file's name.
            EXPECT_EQ(message.rfind("sound.json: ", 0), 0u) << message;
            // Found anywhere in the message, so a row may leave out the place, as the one for the
            // angle of a fixed joint does.
            EXPECT_NE(message.find(row.says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// The walker's mirror, and every way a mirror can fail to be one. Joints 3
// and 4 are the hips; the walk senses read the right foot's contact at 5
// and the left's at 6.
// clang-format off
const DamagedRow kBadMirrors[] = {
    {"a pair naming nothing", [](json& j) { j["mirror"]["pairs"][0] = {"r_arm", "tail"}; },
     "mirror.pairs[0]: expected two segments or two joints"},
    {"a segment and a joint", [](json& j) { j["mirror"]["pairs"][0] = {"r_arm", "l_hip"}; },
     "mirror.pairs[0]: expected two segments or two joints"},
    {"a segment paired twice", [](json& j) { j["mirror"]["pairs"][1] = {"r_arm", "l_thigh"}; },
     "mirror.pairs[1][0]: 'r_arm' is paired twice"},
    {"an unpaired arm off the plane", [](json& j) { j["mirror"]["pairs"].erase(0); },
     "segments[2].centre: off the mirror plane x = 0, and paired with nothing"},
    {"images of different sizes", [](json& j) { j["segments"][5]["size"][1] = 2.2; },
     "segments[4]: its mirror image 'l_thigh' differs in shape, size or mass"},
    {"an unpaired hip", [](json& j) { j["mirror"]["pairs"].erase(5); },
     "joints[3]: joins segments with mirror images, so it needs a joint paired with it"},
    {"an axis whose image is askew", [](json& j) { j["joints"][4]["axes"][1]["axis"] = {0, 1, 0}; },
     "joints[3].axes[1].axis: its mirror image is not joint 'l_hip' axis 1, either way round"},
    {"a sense without its image", [](json& j) { j["senseSets"]["walk"].erase(6); },
     "senseSets.walk[5]: its mirror image (footContact of 'l_foot') is not among the senses"},
    {"a channel without its image", [](json& j) { j["channels"].erase(3); },
     "channels[1]: its mirror image (joint 'l_hip' axis 1) is driven by no channel"},
    {"an image driven harder", [](json& j) { j["joints"][4]["axes"][1]["torque"] = 200; },
     "channels[1]: its mirror image (joint 'l_hip' axis 1) is driven otherwise"},
    {"a range that is not its image's",
     [](json& j) { j["joints"][4]["axes"][1]["target"]["range"] = {-0.4, 0.2}; },
     "channels[1]: its mirror image (joint 'l_hip' axis 1) is driven otherwise"},
    {"no steps", [](json& j) { j["mirror"].erase("steps"); }, "mirror: missing field 'steps'"},
    {"a landing past the longest half", [](json& j) { j["mirror"]["landing"] = 31; },
     "mirror.landing: must be from 1 to 30"},
    {"a landing without feet",
     [](json& j) {
         j["mirror"]["landing"] = 10;
         j["feet"] = json::array();
         j["senseSets"]["walk"].erase(4);  // a stance offset needs feet too
     },
     "mirror.landing: a half that ends at a landing needs feet"},
};
// clang-format on

TEST(BodyFile, AMirrorPairsImagesThatReadAndDriveAlike) {
    const std::shared_ptr<const BodyDefinition> walker = builtInBody("walker");
    // Fatal, because the next line dereferences the mirror and the checks after it would have
    // nothing to read.
    ASSERT_TRUE(walker->mirror);
    const MirrorDefinition& m = *walker->mirror;
    EXPECT_EQ(m.segmentPartner[walker->segmentIndex("r_foot")], walker->segmentIndex("l_foot"));
    // A segment that lies on the mirror plane and is paired with nothing is its own partner, so
    // the table holds an index for it too.
    EXPECT_EQ(m.segmentPartner[walker->torso], walker->torso);
    // Hip: about x the same turn, about z the other way.
    EXPECT_EQ(m.axisSign[3], (std::vector<float>{1, -1}));
    for (const DamagedRow& row : kBadMirrors) {
        SCOPED_TRACE(row.why);
        json body = builtInJson("walker");
        row.damage(body);
        try {
            parseBody(body.dump(), "walker.json");
            ADD_FAILURE() << "read without complaint";
        } catch (const BodyFileError& error) {
            const std::string message = error.what();
            // Stricter than the check on kDamaged: the expected words must follow the file's name
            // directly, so every row here has to give the place from its beginning.
            EXPECT_NE(message.find(std::string("walker.json: ") + row.says), std::string::npos)
                << message;
        }
    }
}

TEST(BodyFile, TextThatIsNotJsonSaysWhere) {
    // Arrays nested 100000 deep: JSON, read and let go of without recursion.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string& text :
         std::vector<std::string>{"", "{", "{\"name\": \"x\",}", "[1, 2]", "null", deep}) {
        SCOPED_TRACE(text.substr(0, 20));
        try {
            parseBody(text, "my.json");
            ADD_FAILURE() << "read without complaint";
        } catch (const BodyFileError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("my.json: ", 0), 0u) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// A body at the counts' bounds, 500 segments in one chain with a channel and
// a sense on each of its 499 hinges, reads and builds; the walk from its
// lowest segment to the root is as long as any can be.
class LongestBody : public testing::WorldFixture {};

TEST_F(LongestBody, ReadsAndBuilds) {
    const auto body =
        std::make_shared<const BodyDefinition>(parseBody(testing::chainBody(500), "chain.json"));
    EXPECT_EQ(body->segments.size(), kMostSegments);
    EXPECT_EQ(body->outputCount(), 499);
    EXPECT_EQ(body->inputCount(), 2 + 499);
    Humanoid figure(sim, body, Placement{{0, 600, 0}, {0, 0, 0}}, nullptr);
    EXPECT_EQ(figure.senseInputs().size(), std::size_t{501});
}

// Every run records its body's hash, and resume and eval refuse a body
// whose hash differs: the built-in bodies must read to the hashes their runs
// recorded (sound's is in tests/evolve/data's run.json too). The walker's
// recipe is part of its text: runs of its earlier recipes keep theirs in
// their run.json and replay with it.
TEST(BodyFile, TheBuiltInBodiesKeepTheHashesTheirRunsRecorded) {
    const struct {
        const char* name;
        std::uint64_t hash;
    } bodies[] = {{"lab", 0x6b8699f8504f6153},    {"bench", 0x696558d93eafce7a},
                  {"sound", 0xee1f3458e976be10},  {"walker", 0x1678d9c23ddbdce5},
                  {"stocky", 0x32c5f4ecc25e2639}, {"hound", 0x7d9b63c3e1d5a295}};
    for (const auto& b : bodies) EXPECT_EQ(builtInBody(b.name)->hash, b.hash) << b.name;
}

// A body file is read whole before any of it is checked, so it is read
// under a cap, as every other input is: the largest file read is 1 MiB, and a
// byte more is refused before the reader sees any of it.
class BodyFiles : public TempDirTest {};

TEST_F(BodyFiles, AreReadUpToTheirCapAndNoFurther) {
    const std::string sound = soundJson().dump(2);
    ASSERT_LT(sound.size(), kMaxBodyFileBytes);
    // Spaces after the body keep it a body of any length.
    std::ofstream(path("largest.json"))
        << sound << std::string(kMaxBodyFileBytes - sound.size(), ' ');
    std::ofstream(path("larger.json"))
        << sound << std::string(kMaxBodyFileBytes - sound.size() + 1, ' ');
    EXPECT_EQ(loadBody(path("largest.json"))->name, "sound");
    try {
        loadBody(path("larger.json"));
        ADD_FAILURE() << "read without complaint";
    } catch (const FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot read " + path("larger.json") + ": more than 1 MiB");
    }
}

TEST(BodyLibrary, NamesAndFilesAreToldApart) {
    // An empty answer means no complaint. A built-in name passes, and so does anything that looks
    // like a file, by its .json ending or by a slash; a bare word that is neither is refused by
    // name.
    EXPECT_EQ(unknownBodyProblem("sound"), "");
    EXPECT_EQ(unknownBodyProblem("my.json"), "");
    EXPECT_EQ(unknownBodyProblem("bodies/giant"), "");
    EXPECT_NE(unknownBodyProblem("giant").find("unknown body 'giant'"), std::string::npos);
    // The two types tell the cases apart: a name that is neither a body nor a file is a bad
    // argument, while a path that cannot be read is a runtime error. Neither standard type derives
    // from the other, so one cannot pass for the other.
    EXPECT_THROW(loadBody("giant"), std::invalid_argument);
    EXPECT_THROW(loadBody("/nonexistent/giant.json"), std::runtime_error);
}

}  // namespace
}  // namespace gaitlab
