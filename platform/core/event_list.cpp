/*
 * Runs and loads lists of calls that are stored as names and resolved late. ReadEventList checks
 * each JSON entry against the target object, its components and the reflected method, then appends
 * the resulting calls to the list. Invoke repeats the lookups every time, because objects and
 * components can disappear after loading, and then runs the listeners added by code. Both paths
 * use FindTypedComponent, so they agree on which component a type name selects.
 */
#include "platform/core/event_list.h"

#include <algorithm>

#include "platform/base/log.h"
#include "platform/core/component_registry.h"
#include "platform/core/field_codec.h"
#include "platform/core/object.h"
#include "platform/json/value.h"

namespace echo {

namespace {

std::string CallName(const PersistentCall& call) {
    return call.componentType + "." + call.method;
}

// The live component of the call's type on target, or nullptr.
Component* FindTypedComponent(Object& target, std::string_view typeName) {
    // The first match in the object's component order wins. Components whose destruction is
    // pending are passed over, and the name must equal the component's own type name, so naming a
    // base type does not find a derived one.
    for (const auto& component : target.Components()) {
        if (!component->IsDestroyed() && component->Type().name == typeName) return component.get();
    }
    return nullptr;
}

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Bool:
            return "a bool argument";
        case ArgKind::Int:
            return "an integer argument";
        case ArgKind::Float:
            return "a number argument";
        case ArgKind::String:
            return "a text argument";
        case ArgKind::Object:
            return "an object argument";
    }
    // Reached only for a value outside the enumerators, since the switch handles each named kind.
    return "an argument";
}

}  // namespace

void EventList::AddPersistentCall(PersistentCall call) {
    calls_.push_back(std::move(call));
}

EventList::ListenerId EventList::AddListener(std::function<void()> handler) {
    // Ids count up and are not reused after a removal, so a stale id cannot remove a newer
    // listener.
    ListenerId id = nextId_++;
    listeners_.push_back(Listener{id, std::move(handler)});
    return id;
}

void EventList::RemoveListener(ListenerId id) {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
        listeners_.end());
}

void EventList::RemoveAllListeners() {
    listeners_.clear();
}

void EventList::Invoke() {
    // Handlers may change this list (or destroy things): run over copies, re-checking listeners.
    const std::vector<PersistentCall> calls = calls_;
    // Unlike listeners, persistent calls are not checked again against the list: one cleared by an
    // earlier call still runs in this pass.
    for (const PersistentCall& call : calls) {
        // Resolved just before its own call, because an earlier call in this loop may have
        // destroyed the target.
        Object* target = call.target.Get();
        if (!target) {
            LogError("event list call " + CallName(call) + ": target object is gone");
            continue;
        }
        Component* component = FindTypedComponent(*target, call.componentType);
        if (!component) {
            LogError("event list call " + CallName(call) + ": object \"" + target->Path() + "\" has no component " +
                     call.componentType);
            continue;
        }
        const MethodInfo* method = component->Type().FindMethod(call.method);
        if (!method) {
            LogError("event list call " + CallName(call) + ": no such method");
            continue;
        }
        // AddPersistentCall accepts any combination, so the kind is compared here before the
        // method reads its argument.
        if (method->arg != call.argKind) {
            LogError("event list call " + CallName(call) + ": the method takes " + ArgKindName(method->arg));
            continue;
        }
        // The stored call is const and keeps its object as a Ref, so the raw pointer is filled
        // into a copy for the length of this one call.
        MethodArg arg = call.arg;
        if (call.argKind == ArgKind::Object) {
            arg.object = call.objectArg.Get();
            if (!arg.object) {
                LogError("event list call " + CallName(call) + ": argument object is gone");
                continue;
            }
        }
        method->invoke(*component, arg);
    }
    // Copied only after the persistent calls have run, so a listener added by one of them is
    // included, while one added by another listener waits for the next Invoke.
    std::vector<Listener> listeners = listeners_;
    for (const Listener& l : listeners) {
        // Looks the id up in the current list. With listeners 1, 2 and 3, if 1 removes 2, the copy
        // still holds 2 but the lookup fails, so only 1 and 3 run.
        bool present =
            std::any_of(listeners_.begin(), listeners_.end(), [&](const Listener& x) { return x.id == l.id; });
        // An empty std::function would throw when called, so it is passed over.
        if (present && l.handler) l.handler();
    }
}

void EventList::RemapRefs(const RefRemapper& remapper) {
    for (PersistentCall& call : calls_) {
        // A reference whose object is already gone is left as it is, and nothing is passed to the
        // remapper for it.
        if (Object* o = call.target.Get()) call.target = Ref<Object>(remapper.MapObject(o));
        if (Object* o = call.objectArg.Get()) call.objectArg = Ref<Object>(remapper.MapObject(o));
    }
}

Result<void> ReadEventList(EventList& list, const json::Value& value, ReadContext& context) {
    if (!value.IsArray()) return Error{"expected a list of calls {\"target\", \"component\", \"method\"}"};
    // Calls are gathered here first, so an error in any entry leaves the list untouched: if the
    // third of three is bad, the first two are not added either.
    std::vector<PersistentCall> calls;
    for (std::size_t k = 0; k < value.Size(); ++k) {
        const json::Value& item = value[k];
        // Prefix for error messages, counted from zero: the second entry's target is reported as
        // "[1].target".
        std::string at = "[" + std::to_string(k) + "]";
        if (!item.IsObject()) return Error{at + ": expected a call {\"target\", \"component\", \"method\"}"};
        // Unknown keys are refused so that a misspelt optional key such as "arguments" is reported
        // instead of ignored.
        for (const json::Member& m : item.Members()) {
            if (m.key != "target" && m.key != "component" && m.key != "method" && m.key != "argument") {
                return Error{at + ": unknown key \"" + m.key + "\" in a call"};
            }
        }
        const json::Value* target = item.Find("target");
        const json::Value* component = item.Find("component");
        const json::Value* method = item.Find("method");
        if (!target || !target->IsString()) return Error{at + ".target: expected an object path"};
        if (!component || !component->IsString()) return Error{at + ".component: expected a component type"};
        if (!method || !method->IsString()) return Error{at + ".method: expected a method name"};

        auto object = context.FindObject(target->AsString());
        if (!object) return PrefixFieldError(at + ".target", object.error());
        const TypeInfo* type = FindComponentType(component->AsString());
        if (!type) return Error{at + ".component: unknown component type \"" + component->AsString() + "\""};
        // The component must already be on the target when the list is read, so objects and their
        // components have to be built before their event lists.
        if (!FindTypedComponent(*object.value(), type->name)) {
            return Error{at + ".component: object \"" + object.value()->Path() + "\" has no component " + type->name};
        }
        const MethodInfo* info = type->FindMethod(method->AsString());
        if (!info) return Error{at + ".method: " + type->name + " has no method \"" + method->AsString() + "\""};

        PersistentCall call;
        call.target = Ref<Object>(object.value());
        call.componentType = type->name;
        call.method = info->name;
        // The kind comes from the method's reflection data and not from the JSON, so it decides
        // below how the argument is read.
        call.argKind = info->arg;
        const json::Value* argument = item.Find("argument");
        std::string argAt = at + ".argument";
        // An argument must be present exactly when the method takes one; both a surplus and a
        // missing one are errors.
        if (info->arg == ArgKind::None) {
            if (argument) return Error{argAt + ": " + info->name + " takes no argument"};
        } else if (!argument) {
            return Error{argAt + ": " + info->name + " takes " + ArgKindName(info->arg)};
        } else {
            Result<void> r;
            switch (info->arg) {
                case ArgKind::Bool:
                    r = codec::ReadBool(call.arg.b, *argument);
                    break;
                case ArgKind::Int:
                    // The full 64-bit range is accepted here.
                    r = codec::ReadInteger(call.arg.i, *argument, INT64_MIN, INT64_MAX);
                    break;
                case ArgKind::Float:
                    r = codec::ReadNumber(call.arg.f, *argument);
                    break;
                case ArgKind::String:
                    r = codec::ReadString(call.arg.s, *argument);
                    break;
                case ArgKind::Object: {
                    auto argObject = codec::ReadRefTarget(*argument, context);
                    if (!argObject) {
                        r = argObject.error();
                    } else if (!argObject->first) {
                        // The reference was read without error but names no object. It is refused
                        // now because Invoke would skip such a call every time.
                        r = Error{"expected an object path"};
                    } else {
                        call.objectArg = Ref<Object>(argObject->first);
                    }
                    break;
                }
                case ArgKind::None:
                    // Already handled before the switch; the case keeps every kind listed.
                    break;
            }
            if (!r) return PrefixFieldError(argAt, r.error());
        }
        calls.push_back(std::move(call));
    }
    // Appends to whatever the list already holds, so reading twice into one list adds the calls
    // twice.
    for (PersistentCall& call : calls) list.AddPersistentCall(std::move(call));
    return Ok();
}

}  // namespace echo
