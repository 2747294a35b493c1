#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "io/json_field.h"

namespace gaitlab {

// A run.json that is not a run's: one line naming the field
// ("settings.seconds: -1 is not a number from 0.1 to 3600").
class RunFileError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// How run.json's fields report a fault: a RunFileError naming the field,
// with a value of the wrong type shown; whoever read the file names it.
const JsonFaults& runJsonFaults();

// A run.json's top, whose fields are read through it.
inline JsonField runJsonTop(const nlohmann::json& all) {
    return JsonField(all, "", runJsonFaults());
}

}  // namespace gaitlab
