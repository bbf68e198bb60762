#pragma once
// An event list: calls set in a scene file ("when pressed, call GuiManager.OnRetryButtonClick on
// Canvas/Gui") followed by handlers that code adds at run time. Invoking runs them all in order.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/type_info.h"

namespace echo {

class Object;

/// One call set in a scene: a reflected method of a component type on a target object, with an
/// optional fixed argument.
struct PersistentCall {
    /// The object whose component is called.
    Ref<Object> target;
    /// The component's reflected type name ("GuiManager").
    std::string componentType;
    /// The reflected method's name ("OnRetryButtonClick").
    std::string method;
    /// The kind of the fixed argument (None for a method without parameters).
    ArgKind argKind = ArgKind::None;
    /// The fixed argument's value (the member named by argKind; objectArg for ArgKind::Object).
    MethodArg arg;
    /// The object passed for ArgKind::Object.
    Ref<Object> objectArg;
};

/// Persistent calls from a scene plus code-added listeners, invoked in that order.
class EventList {
public:
    /// Identifies a code-added listener for removal.
    using ListenerId = std::uint64_t;

    /// Appends a persistent call (scene loading and tests).
    void AddPersistentCall(PersistentCall call);
    /// The persistent calls in order.
    const std::vector<PersistentCall>& PersistentCalls() const { return calls_; }
    /// Removes every persistent call.
    void ClearPersistentCalls() { calls_.clear(); }

    /// Appends a handler run after the persistent calls, in the order added; returns its id.
    ListenerId AddListener(std::function<void()> handler);
    /// Removes one handler; safe during Invoke (a removed handler is not called afterwards).
    void RemoveListener(ListenerId id);
    /// Removes every code-added handler.
    void RemoveAllListeners();
    /// Number of code-added handlers.
    std::size_t ListenerCount() const { return listeners_.size(); }

    /// Runs the persistent calls, then the listeners, in order. A call whose target, component or
    /// method is gone or unknown logs an error and is skipped. Handlers added during Invoke run from
    /// the next Invoke on.
    void Invoke();

    /// Replaces the persistent calls with other's (listeners are not copied: they belong to code
    /// bound to the original). Used for template copies.
    void CopyPersistentFrom(const EventList& other) { calls_ = other.calls_; }
    /// Rewrites target and argument objects through remapper (after a template copy).
    void RemapRefs(const RefRemapper& remapper);

private:
    struct Listener {
        ListenerId id;
        std::function<void()> handler;
    };
    std::vector<PersistentCall> calls_;
    std::vector<Listener> listeners_;
    ListenerId nextId_ = 1;
};

/// Reads a list of persistent calls from JSON: an array of
/// {"target": path, "component": type, "method": name, "argument": value?}. The target must exist
/// and carry the component, and the method must be reflected with a matching argument kind.
Result<void> ReadEventList(EventList& list, const json::Value& value, ReadContext& context);

}  // namespace echo
