#pragma once
// A component that writes every hook it gets into a shared list, for lifecycle and frame-order tests.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace echo::testing {

/// Lines "label.Hook" in call order; tests clear it.
inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

/// Records every hook as "label.Hook".
class Recorder : public Component {
public:
    std::string label;
    void Note(const char* hook) { HookLog().push_back(label + "." + hook); }
    void OnCreate() override { Note("OnCreate"); }
    void OnActivate() override { Note("OnActivate"); }
    void OnStart() override { Note("OnStart"); }
    void OnPhysicsStep() override { Note("OnPhysicsStep"); }
    void OnFrame() override { Note("OnFrame"); }
    void OnLateFrame() override { Note("OnLateFrame"); }
    void OnDeactivate() override { Note("OnDeactivate"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

/// Adds a Recorder labelled label (labelled before its first hook).
inline Recorder* AddRecorder(Object& object, std::string label) {
    auto recorder = MakeComponent<Recorder>();
    recorder->label = std::move(label);
    return static_cast<Recorder*>(object.AddComponent(std::move(recorder)));
}

/// The log lines that start with prefix (e.g. only "a." lines), or whose hook is hook.
inline std::vector<std::string> HookLines(const std::string& hook) {
    std::vector<std::string> out;
    for (const auto& line : HookLog()) {
        if (line.size() > hook.size() && line.compare(line.size() - hook.size(), hook.size(), hook) == 0 &&
            line[line.size() - hook.size() - 1] == '.')
            out.push_back(line);
    }
    return out;
}

}  // namespace echo::testing
