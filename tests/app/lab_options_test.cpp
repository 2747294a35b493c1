// gaitlab's command line: a bare run stays the lab; --watch takes
// gaitevolve eval's episode options with the same names, defaults and
// choices, the run's run.json filling in what is not given; --net FILE drops
// copies of a loaded network.
#include "app/lab/lab_options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "app/lab/lab_figures.h"
#include "app/lab/lab_scene.h"
#include "app/lab/lab_setup.h"
#include "brain/network_file.h"
#include "cli/command_line.h"
#include "evolve/run_directory.h"
#include "humanoid/body_library.h"
#include "io/file_error.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

// The list is taken by value so the program name can go in front, where argv[0] belongs. The
// result is an exit status when the program should stop, as 2 after a mistake, and empty when
// parsing succeeded and the caller goes on with what was put in options.
std::optional<int> parse(std::vector<const char*> args, LabOptions& options) {
    args.insert(args.begin(), "gaitlab");
    return parseLabOptions(static_cast<int>(args.size()), args.data(), options);
}

// With neither --watch nor --net the figures carry no loaded weights. labFiguresFor is called on
// the parsed options themselves, so a default that slipped into them would show here too.
TEST(LabOptions, NoOptionsIsTheLabAsEver) {
    LabOptions options;
    EXPECT_EQ(parse({}, options), std::nullopt);
    EXPECT_TRUE(options.watch.empty());
    EXPECT_TRUE(options.net.empty());
    const LabFigures figures = labFiguresFor(options);
    EXPECT_FALSE(figures.weights.has_value());
}

// Each option gets a value of its own, so a value stored in the wrong field is caught. Beside
// --watch, --net names a kind of network and not a file, which is why it is given as bench.
TEST(LabOptions, WatchTakesTheEpisodeOptions) {
    LabOptions o;
    ASSERT_EQ(
        parse({"--watch", "a.net", "--start",   "3",      "--seed",     "9",   "--net",     "bench",
               "--body",  "lab",   "--control", "torque", "--seconds",  "2.5", "--fitness", "stand",
               "--trace", "t.csv", "--record",  "v.mp4",  "--overwrite"},
              o),
        std::nullopt);
    // The option may be repeated, so even one network arrives as a list of one.
    EXPECT_EQ(o.watch, std::vector<std::string>{"a.net"});
    EXPECT_EQ(o.start, 3);
    EXPECT_EQ(o.episode.seed, 9u);
    EXPECT_EQ(o.net, "bench");
    EXPECT_EQ(o.episode.body, "lab");
    EXPECT_EQ(o.episode.control, ControlMode::Torque);
    EXPECT_EQ(o.episode.seconds, 2.5);
    EXPECT_EQ(o.episode.fitness, FitnessKind::Stand);
    EXPECT_EQ(o.trace, "t.csv");
    EXPECT_EQ(o.record, "v.mp4");
    EXPECT_TRUE(o.overwrite);
}

// Every row must fail by itself, so each is parsed into fresh options with stderr captured for
// that row only.
TEST(LabOptions, BadCommandLinesAreRefusedWithStatusTwo) {
    const std::vector<std::vector<const char*>> rows = {
        {"--watch", "a.net", "--body", "giant"},     // not a body
        {"--watch", "a.net", "--hidden", "16,0"},    // not a layer size
        {"--watch", "a.net", "--control", "pd"},     // not a control
        {"--watch", "a.net", "--start", "-1"},       // starts count from 0
        {"--watch", "a.net", "--seconds", "0"},      // gaitevolve's range
        {"--watch", "a.net", "--seconds", "nan"},    // nor anything not finite
        {"--watch", "a.net", "--seed", "-1"},        // never wrapped to 2^64 - 1
        {"--watch", "a.net", "--seed", ""},          // nor read as 0
        {"--watch", "a.net", "--start", "1.5"},      // a start is whole
        {"--fps", "0"},                              // at least a frame a second
        {"--threads", "nan"},                        //
        {"--watch", "a.net", "--net", "other.net"},  // with --watch, a kind
        {"--watch"},                                 // the file is missing
        {"--start", "2"},                            // episode options need --watch
        {"--trace", "t.csv"},
        {"--record", "v.mp4"},
        {"--body", "sound"},                    // needs --watch or --net
        {"--watch", "a.net", "--overwrite"},    // needs --record
        {"--view", "side"},                     // needs --watch
        {"--watch", "a.net", "--view", "top"},  // not a view
        {"--watch", "a", "--watch", "b", "--watch", "c", "--watch", "d", "--watch", "e"},  // 5
        {"--watch", "a", "--watch", "b", "--trace", "t.csv"},  // a trace is one episode's
        {"--slab", "thick"},                                   // not a slab
        {"--watch", "a.net", "--slab", "deep"},                // the episode's world has no slab
        {"--frobnicate"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row));
        LabOptions options;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse(row, options), 2);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // that the message begins with the program's name.
        EXPECT_EQ(err.rfind("gaitlab: ", 0), 0u) << err;
        // Exactly one newline means one mistake gives one line, with no usage text or second
        // complaint after it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Bounds are written as a person writes them, not to 309 digits.
TEST(LabOptions, RangeMistakesShowTheBoundsAsWritten) {
    // The whole line is compared, so the wording is fixed along with the bounds. The seed given is
    // 2^64, one more than the largest unsigned 64-bit number: it must be refused and not wrap
    // round to 0. The upper bound for --start is the largest 32-bit signed integer.
    const struct {
        std::vector<const char*> row;
        const char* line;
    } cases[] = {
        {{"--watch", "a.net", "--seconds", "nan"},
         "gaitlab: --seconds: 'nan' is not a number from 0.1 to 3600 (see --help)\n"},
        {{"--watch", "a.net", "--start", "-1"},
         "gaitlab: --start: '-1' is not a whole number from 0 to 2147483647 (see --help)\n"},
        {{"--watch", "a.net", "--seed", "18446744073709551616"},
         "gaitlab: --seed: '18446744073709551616' is not a seed: a whole number from 0 to "
         "18446744073709551615 (see --help)\n"},
    };
    for (const auto& c : cases) {
        LabOptions options;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(parse(c.row, options), 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
}

// Four is the most that is accepted; the table of refused command lines holds the row with five.
// The order given must be kept, since the first network decides the start that all of them share.
TEST(LabOptions, WatchTakesUpToFourNetworksAndAView) {
    LabOptions o;
    ASSERT_EQ(parse({"--watch", "a.net", "--watch", "b.net", "--watch", "c.net", "--watch", "d.net",
                     "--view", "behind", "--record", "v.mp4"},
                    o),
              std::nullopt);
    EXPECT_EQ(o.watch, (std::vector<std::string>{"a.net", "b.net", "c.net", "d.net"}));
    EXPECT_EQ(o.view, CameraView::Behind);
    LabOptions plain;
    ASSERT_EQ(parse({"--watch", "a.net"}, plain), std::nullopt);
    EXPECT_FALSE(plain.view.has_value());  // the program's own first view: side
}

// Writes small network files into the test's temporary directory, dir, for watchSettingsFor and
// labFiguresFor to read. Whether a file lies inside a run's directory or outside one decides which
// settings go with it, so the tests choose file names with care.
class LabSetupTest : public TempDirTest {
  protected:
    // A network file of `count` weights, all 0.1, in the lab's format.
    std::string networkFile(const std::string& name, const std::string& header, int count) {
        // The name may hold directories, as in run/best/g0003.net. Opening a stream makes no
        // directories, so the run has to be created before its network is written; otherwise
        // nothing is written and no error is raised here.
        const std::string path = dir + "/" + name;
        std::ofstream file(path);
        file << "0.000000\n" << header;
        for (int i = 0; i < count; ++i) file << "0.100000\n";
        return path;
    }
    // The header gives 9 inputs, one hidden layer of 5 and 8 outputs. The weights are those
    // between neighbouring layers: 9 * 5 + 5 * 8 = 85. A changed header needs a changed count, or
    // the file no longer matches its own shape.
    std::string labNet(const std::string& name) { return networkFile(name, "9\n1 5 \n8\n", 85); }
    // The same reckoning with 17 inputs and 10 outputs: 17 * 5 + 5 * 10 = 135.
    std::string walkerNet(const std::string& name) {
        return networkFile(name, "17\n1 5 \n10\n", 135);
    }
};

// The file lies directly in the temporary directory with no run.json beside it, so nothing but the
// defaults can fill in the settings. It has the walker's shape because the walker is the default
// body.
TEST_F(LabSetupTest, WatchDefaultsAreGaitevolveEvalsOutsideARun) {
    LabOptions o;
    o.watch = {walkerNet("a.net")};
    const WatchSettings w = watchSettingsFor(o);
    // Comparing with a default-constructed EpisodeSettings, and not with numbers written out, lets
    // this test follow a change of those defaults.
    const EpisodeSettings defaults;
    EXPECT_EQ(w.networks[0].episode.body.definition->canonical,
              defaults.body.definition->canonical);
    EXPECT_EQ(w.networks[0].episode.control, defaults.control);
    EXPECT_EQ(w.networks[0].episode.net, defaults.net);
    EXPECT_EQ(w.networks[0].episode.fitness, defaults.fitness);
    EXPECT_EQ(w.networks[0].episode.seconds, defaults.seconds);
    EXPECT_EQ(w.key.runSeed, 1u);
    EXPECT_EQ(w.key.generation, -1);
    EXPECT_EQ(w.key.start, 0);
    EXPECT_EQ(w.networks[0].episode.body.name, "walker");
    // The comparison can be exact because the text 0.100000 and the literal 0.1f both give the
    // float nearest 0.1.
    EXPECT_EQ(w.networks[0].weights, std::vector<float>(135, 0.1f));
}

// A value given as an option wins over the run's, and the run's wins over the default. The run
// here has another body and seed than the defaults, walker and 1, so a setting that was not read
// from run.json would show.
TEST_F(LabSetupTest, TheRunsSettingsFillInAndOptionsGivenWin) {
    RunSettings run;
    run.episode.body = chooseBody("lab");
    run.episode.control = ControlMode::Torque;
    run.episode.seconds = 3;
    run.seed = 42;
    RunDirectory::create(dir + "/run", run);
    // The second file is one directory further down than the first, and the run's settings must be
    // found from both places.
    for (const char* file : {"run/champion.net", "run/best/g0003.net"}) {
        SCOPED_TRACE(file);
        LabOptions o;
        o.watch = {labNet(file)};
        WatchSettings w = watchSettingsFor(o);
        EXPECT_EQ(w.networks[0].episode.body.name, "lab");
        EXPECT_EQ(w.networks[0].episode.control, ControlMode::Torque);
        EXPECT_EQ(w.networks[0].episode.seconds, 3);
        EXPECT_EQ(w.key.runSeed, 42u);

        // The same options are used again with three of them now set. Options win one by one: the
        // body is still not given, so it goes on coming from the run.
        o.episode.control = ControlMode::Target;
        o.episode.seed = 7;
        o.episode.seconds = 1;
        w = watchSettingsFor(o);
        EXPECT_EQ(w.networks[0].episode.body.name, "lab");  // still the run's
        EXPECT_EQ(w.networks[0].episode.control, ControlMode::Target);
        EXPECT_EQ(w.networks[0].episode.seconds, 1);
        EXPECT_EQ(w.key.runSeed, 7u);
    }
}

// The sense set is looked for in order: the option, then the set belonging to a body given as an
// option, then the run's. The run records posture for a body whose own set is balance, so the two
// sources can be told apart.
TEST_F(LabSetupTest, SensesComeFromTheRunTheBodyOrTheOption) {
    RunSettings run;
    run.episode.body = chooseBody("sound");
    run.episode.sense = "posture";  // not the sound body's own
    RunDirectory::create(dir + "/run", run);
    const struct {
        std::optional<std::string> body;
        std::optional<std::string> sense;
        const char* expected;
    } cases[] = {
        {{}, {}, "posture"},            // the run's
        {"sound", {}, "balance"},       // a body given brings its own
        {"lab", {}, "posture"},         //
        {"lab", "balance", "balance"},  // and --sense wins over both
        {{}, "balance", "balance"},     //
    };
    // One file of 9 inputs and 8 outputs serves every row, so the rows differ only in where the
    // sense set comes from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.value_or("") + "/" + c.sense.value_or(""));
        LabOptions o;
        o.watch = {labNet("run/champion.net")};
        o.episode.body = c.body;
        o.episode.sense = c.sense;
        EXPECT_EQ(episodeBody(watchSettingsFor(o).networks[0].episode)->senseSet, c.expected);
    }

    // A run made before senses could be chosen read posture.
    std::filesystem::create_directory(dir + "/old");
    // An old run.json is imitated by writing today's settings and cutting the sense out of the
    // text. The sense is balance before the cut, as is the sound body's own, so a result of
    // posture can come only from the rule for a missing key.
    RunSettings old;
    old.episode.body = chooseBody("sound");
    old.episode.body.recordedByName = true;  // as runs were before they held their body
    old.episode.control = ControlMode::Target;
    old.episode.sense = "balance";
    std::string json = RunDirectory::settingsJson(old);
    // The comma belongs to what is cut, so that the rest is still valid JSON.
    const std::string key = "\"sense\":\"balance\",";
    // Without this stop, a change in how settings are written would make the erase below throw for
    // a position that does not exist, hiding the real cause.
    ASSERT_NE(json.find(key), std::string::npos) << json;
    json.erase(json.find(key), key.size());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before watchSettingsFor reads it.
    std::ofstream(dir + "/old/run.json") << "{\"settings\": " << json << "}";
    LabOptions o;
    o.watch = {labNet("old/champion.net")};
    EXPECT_EQ(episodeBody(watchSettingsFor(o).networks[0].episode)->senseSet, "posture");
}

// Body and length are each network's own, taken from its run, but seed and start are shared so
// that the networks are compared from the same beginning. The second run's seed, 9, is therefore
// not used.
TEST_F(LabSetupTest, ComparedNetworksKeepTheirRunsSettingsOnTheFirstOnesStart) {
    RunSettings lab;
    lab.episode.body = chooseBody("lab");
    lab.episode.control = ControlMode::Torque;
    lab.episode.seconds = 3;
    lab.seed = 42;
    RunDirectory::create(dir + "/lab", lab);
    RunSettings sound;
    sound.episode.body = chooseBody("sound");
    sound.episode.seconds = 5;
    sound.seed = 9;
    RunDirectory::create(dir + "/sound", sound);
    LabOptions o;
    o.watch = {labNet("lab/champion.net"), labNet("sound/champion.net")};
    o.start = 4;
    const WatchSettings w = watchSettingsFor(o);
    ASSERT_EQ(w.networks.size(), 2u);
    EXPECT_EQ(w.networks[0].name, o.watch[0]);
    EXPECT_EQ(w.networks[1].name, o.watch[1]);
    EXPECT_EQ(w.networks[0].episode.body.name, "lab");
    EXPECT_EQ(w.networks[0].episode.seconds, 3);
    EXPECT_EQ(w.networks[1].episode.body.name, "sound");
    EXPECT_EQ(w.networks[1].episode.seconds, 5);
    EXPECT_EQ(w.key.runSeed, 42u);  // one start for all: the first run's
    EXPECT_EQ(w.key.start, 4);
    // A seed given as an option replaces the first run's 42 for all the networks.
    o.episode.seed = 3;
    EXPECT_EQ(watchSettingsFor(o).key.runSeed, 3u);
}

TEST_F(LabSetupTest, AMissingFileOrDamagedRunIsOneLine) {
    LabOptions o;
    o.watch = {dir + "/missing.net"};
    EXPECT_THROW(watchSettingsFor(o), FileError);
    std::filesystem::create_directory(dir + "/broken");
    std::ofstream(dir + "/broken/run.json") << "{\"settings\": {}}";
    o.watch = {labNet("broken/champion.net")};
    EXPECT_THROW(watchSettingsFor(o), std::invalid_argument);
}

// The program prints the reader's message and exits with status 1 (the
// end-to-end tests see that); here the error must name the file.
TEST_F(LabSetupTest, AWrongShapeIsTheReadersErrorNamingTheFile) {
    // Runs the read and demands a shape mismatch that names the path. Reading without an error is
    // recorded as a failure; an exception of another type is not caught here and so fails the test
    // as well.
    const auto mismatchIn = [](const std::function<void()>& read, const std::string& path) {
        try {
            read();
            ADD_FAILURE() << path << " was read";
        } catch (const NetworkFileError& error) {
            EXPECT_EQ(error.fault(), NetworkFileFault::ShapeMismatch);
            EXPECT_EQ(error.path(), path);
        }
    };
    LabOptions o;
    // Five hidden layers of 10 between 9 inputs and 8 outputs: 9 * 10 + 4 * 10 * 10 + 10 * 8 = 570
    // weights. The file agrees with itself, so the mismatch is with the shape the figure expects,
    // not with its own header.
    o.net = networkFile("bench.net", "9\n5 10 10 10 10 10 \n8\n", 570);
    mismatchIn([&o] { labFiguresFor(o); }, o.net);
    // Starting afresh clears net, which held a file's path; for a watched network that field is
    // read as a kind.
    o = LabOptions{};
    o.watch = {networkFile("bench2.net", "9\n5 10 10 10 10 10 \n8\n", 570)};
    o.episode.body = "sound";
    mismatchIn([&o] { watchSettingsFor(o); }, o.watch[0]);
    // Only the kind changes, and the file refused just above is now read, which shows that the
    // expected shape follows from the kind as well as from the body.
    o.net = "bench";  // the right kind for it
    EXPECT_EQ(watchSettingsFor(o).networks[0].weights.size(), 570u);
}

TEST_F(LabSetupTest, ABadBodyOrANetworkForAnotherBodyIsOneLine) {
    std::ofstream(dir + "/bad.json") << "{\"name\": \"bad\"}";
    // Starting from the lab's own definition leaves everything but the senses valid, so the
    // refusal can only be due to them.
    nlohmann::json clock = nlohmann::json::parse(builtInBody("lab")->canonical);
    // The array is asked for by name because the JSON library turns a braced list of string-keyed
    // pairs into an object; here that gives one object inside one array.
    clock["senses"] = nlohmann::json::array({{{"kind", "clock"}, {"steps", 60}}});
    std::ofstream(dir + "/clock.json") << clock.dump();
    // Both bodies go through both ways in, watching and dropping, since each has its own function
    // that must refuse them.
    for (const char* body : {"bad.json", "clock.json"}) {
        SCOPED_TRACE(body);
        LabOptions watching;
        watching.watch = {labNet("a.net")};
        watching.episode.body = dir + "/" + body;
        EXPECT_THROW(watchSettingsFor(watching), std::invalid_argument);
        LabOptions dropping;
        dropping.net = labNet("a.net");
        dropping.episode.body = dir + "/" + body;
        EXPECT_THROW(labFiguresFor(dropping), std::invalid_argument);
    }
}

// Here --net alone, with no body given, is enough to leave the lab's world: the run that the file
// lies in supplies body, control, world and seed. Seed 42 differs from the default of 1, so it
// must have come from run.json.
TEST_F(LabSetupTest, ARunsNetworkDrivesTheRunsBodyInTheRunsWorld) {
    RunSettings run;  // the walker, as gaitevolve runs it by default
    run.seed = 42;
    RunDirectory::create(dir + "/walk", run);
    for (const char* file : {"walk/champion.net", "walk/best/g0003.net"}) {
        SCOPED_TRACE(file);
        LabOptions o;
        o.net = walkerNet(file);
        const LabFigures figures = labFiguresFor(o);
        EXPECT_EQ(figures.world, LabWorld::Run);
        EXPECT_EQ(figures.runSeed, 42u);
        EXPECT_EQ(figures.program.body->name, "walker");
        EXPECT_EQ(figures.program.body->channels[0].control, ControlMode::Target);
        EXPECT_EQ(figures.weights, std::vector<float>(135, 0.1f));
        // bodies/walker.json's world, not the lab's.
        EXPECT_FLOAT_EQ(figures.program.world.erp, 0.5f);
        EXPECT_EQ(figures.program.world.iterations, 10);
        EXPECT_EQ(figures.program.world.contact.friction, 1.0);
        // Clock and camera follow from the figures' world: a run's world is stepped at the fixed
        // pace and seen from the side, unless a view is given.
        EXPECT_EQ(labClockFor(o, figures).pacing, StepPacing::Fixed);
        EXPECT_EQ(labShellFor(o, figures).camera, CameraView::Side);
        o.view = CameraView::Behind;
        EXPECT_EQ(labShellFor(o, figures).camera, CameraView::Behind);
    }
}

// One network file is used throughout, as its 9 inputs and 8 outputs fit both the lab and the
// sound body. It lies outside any run, so only the body option changes the world, the clock and
// the camera.
TEST_F(LabSetupTest, ABodyGivenBringsItsWorldAndOnlyTheLabsFigureAloneStaysInTheLabs) {
    LabOptions o;
    o.net = labNet("a.net");
    const LabFigures lab = labFiguresFor(o);
    EXPECT_EQ(lab.world, LabWorld::Lab);
    EXPECT_EQ(lab.program.world.erp, labProgram().world.erp);
    EXPECT_EQ(labClockFor(o, lab).pacing, StepPacing::Measured);
    EXPECT_EQ(labShellFor(o, lab).camera, CameraView::Free);
    o.episode.body = "sound";
    const LabFigures sound = labFiguresFor(o);
    EXPECT_EQ(sound.world, LabWorld::Run);
    EXPECT_EQ(sound.program.body->name, "sound");
    EXPECT_EQ(sound.program.body->channels[0].control, ControlMode::Target);  // its own
    EXPECT_EQ(sound.runSeed, 1u);  // gaitevolve's default seed
    EXPECT_FLOAT_EQ(sound.program.world.erp, 0.5f);
    // The body is the same as in the first case, where it was left out. Naming it is what moves
    // the figure from the lab's world to an episode's, where bodies are not put to sleep
    // automatically.
    o.episode.body = "lab";  // named, it is an evolved lab figure in its episodes' world
    EXPECT_EQ(labFiguresFor(o).world, LabWorld::Run);
    EXPECT_FALSE(labFiguresFor(o).program.world.autoDisable);
}

// Each row sets one option that the chosen world cannot honour. The walker's file lies in a run
// and so gets the run's world, while a.net lies outside and gets the lab's.
TEST_F(LabSetupTest, WhatAWorldHasNoUseForIsRefusedNamingTheFile) {
    RunDirectory::create(dir + "/walk", RunSettings{});
    const std::string walker = walkerNet("walk/champion.net");
    const std::string lab = labNet("a.net");
    const struct {
        const char* why;
        std::string net;
        bool step, slab;
        std::optional<CameraView> view;
    } cases[] = {
        {"an episode's world steps 1/60 s", walker, true, false, {}},
        {"and stands on its own ground", walker, false, true, {}},
        {"the lab's own view follows nothing", lab, false, false, CameraView::Side},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LabOptions o;
        o.net = c.net;
        // These flags say that the option was given at all, whatever its value, so even a value
        // equal to the default is refused.
        o.stepGiven = c.step;
        o.slabGiven = c.slab;
        o.view = c.view;
        try {
            labFiguresFor(o);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(c.net), std::string::npos) << error.what();
        }
    }
    // The lab's figure still takes them.
    LabOptions o;
    // The same two options that were refused for the walker are accepted together, so the refusal
    // depends on the world and not on the options.
    o.net = lab;
    o.stepGiven = o.slabGiven = true;
    EXPECT_EQ(labFiguresFor(o).world, LabWorld::Lab);
}

// labFiguresFor only works out settings and weights and makes no scene, so an error thrown here
// comes before any world exists.
TEST_F(LabSetupTest, ADamagedRunOrANetworkForAnotherBodyIsRefusedBeforeAnythingIsBuilt) {
    std::filesystem::create_directory(dir + "/broken");
    std::ofstream(dir + "/broken/run.json") << "{\"settings\": {}}";
    LabOptions o;
    o.net = walkerNet("broken/champion.net");
    try {
        labFiguresFor(o);
        ADD_FAILURE() << "a damaged run.json was read";
    } catch (const std::invalid_argument& error) {
        // The message has to begin with the path of the run.json, not the network's path that was
        // given, so that the user is sent to the damaged file.
        EXPECT_EQ(std::string(error.what()).rfind(dir + "/broken/run.json: ", 0), 0u)
            << error.what();
    }
    RunDirectory::create(dir + "/walk", RunSettings{});
    // The file has 9 inputs and 8 outputs, where the walker of this run needs 17 and 10.
    o.net = labNet("walk/champion.net");  // the lab's figure's, in a walker's run
    EXPECT_THROW(labFiguresFor(o), std::invalid_argument);
    o = LabOptions{};
    o.net = labNet("b.net");
    o.episode.body = dir + "/missing.json";
    EXPECT_THROW(labFiguresFor(o), FileError);
}

// Asking for the lab's body and torque by name must give the same program as labProgram(), so
// loading a network changes nothing else about the figure. A setting added to the lab's program
// should be compared here too.
TEST(LabFigures, LabAndTorqueAreTheLabsOwnFigure) {
    const ProgramDefinition p = labProgramFor(chooseBody("lab"), ControlMode::Torque, "posture");
    const ProgramDefinition& lab = labProgram();
    EXPECT_EQ(p.body->canonical, lab.body->canonical);
    for (std::size_t i = 0; i < p.body->channels.size(); ++i) {
        EXPECT_EQ(p.body->channels[i].control, ControlMode::Torque) << i;
        EXPECT_EQ(p.body->channels[i].control, lab.body->channels[i].control) << i;
    }
    EXPECT_EQ(p.body->senseSet, lab.body->senseSet);
    EXPECT_EQ(p.placing, lab.placing);
    EXPECT_EQ(p.spot.y, lab.spot.y);
    EXPECT_EQ(p.world.gravity, lab.world.gravity);
    EXPECT_EQ(p.world.iterations, lab.world.iterations);
    EXPECT_EQ(p.network.shape.weightCount(), lab.network.shape.weightCount());
    // A loaded network is used as it is, so the program must not be one that breeds new ones.
    EXPECT_FALSE(p.network.buildsOffspring);
}

// labProgramFor changes the figure and leaves the world alone. The sound body chosen through
// labFiguresFor gets an episode's world instead, with an erp of 0.5.
TEST(LabFigures, SoundIsTheSoundFigureDroppedInTheLabsWorld) {
    const ProgramDefinition p = labProgramFor(chooseBody("sound"), ControlMode::Target, "balance");
    EXPECT_EQ(p.body->canonical, builtInBody("sound")->canonical);
    EXPECT_EQ(p.body->channels[0].control, ControlMode::Target);
    EXPECT_EQ(p.placing, Placing::RandomDrop);
    EXPECT_EQ(p.world.erp, labProgram().world.erp);
    EXPECT_EQ(p.world.selfContacts, labProgram().world.selfContacts);
}

// Both scenes drop their figures at random, so equal places mean that equal random numbers were
// drawn. Three figures are needed: if loading weights changed how many numbers a figure uses, the
// first could still agree and a later one would not.
TEST(LabFigures, LoadedNetworkFiguresLandWhereAPlainRunPutsThem) {
    LabScene plain(std::nullopt);
    LabFigures figures;
    figures.program = labProgramFor(chooseBody("lab"), ControlMode::Torque, "");
    figures.weights = std::vector<float>(85, 0.1f);
    // The lab's own world is passed, so the loaded weights are the only intended difference
    // between the scenes.
    LabScene loaded(std::nullopt, labProgram().world, figures);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Humanoid& a = plain.spawnHumanoid();
        const Humanoid& b = loaded.spawnHumanoid();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(dBodyGetPosition(a.getBody())[k], dBodyGetPosition(b.getBody())[k]);
        }
        // The network of the figure just spawned is the last in the list. The plain scene's must
        // differ, or the test would not show that the loaded weights were put in.
        EXPECT_EQ(loaded.getNetworks().back()->getWeights(), *figures.weights);
        EXPECT_NE(plain.getNetworks().back()->getWeights(), *figures.weights);
    }
    // Equal states at the end also cover what was drawn after the last figure was placed, which
    // the positions cannot show.
    EXPECT_EQ(plain.random().getState(), loaded.random().getState());
}

}  // namespace
}  // namespace gaitlab
