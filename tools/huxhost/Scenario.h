#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class ReferenceHost;

// Its text is "FILE:LINE: what is wrong".
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file of commands, one a line, understood in full before any of it runs.
class Scenario {
public:
    using Action = std::function<void(ReferenceHost&)>;

    // Throws ScenarioError.
    explicit Scenario(const std::string& path);

    void play(ReferenceHost& daemon) const;

private:
    struct Step {
        std::string text;  // with its comment, for the transcript
        Action action;
    };

    std::vector<Step> mSteps;
};
