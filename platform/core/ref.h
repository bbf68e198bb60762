#pragma once
// Handles to scene objects and components that read as null once the target is destroyed.

#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/schedule/lifetime.h"

namespace echo {

/// A non-owning handle to an Object or a Component (T must have `Life()` returning its token).
/// Reads as null once the target is destroyed (also while its destruction is being carried out),
/// so it never dangles. Default-constructed and nullptr-constructed handles are null.
template <class T>
class Ref {
public:
    /// A null handle.
    Ref() = default;
    /// A null handle.
    Ref(std::nullptr_t) {}
    /// A handle to target (nullptr gives a null handle).
    Ref(T* target) : target_(target) {
        if (target) life_ = target->Life();
    }
    /// Converts from a handle to a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) : target_(other.Raw()), life_(other.Token()) {}

    /// The target, or nullptr once it is destroyed (or when the handle is null).
    T* Get() const {
        if (!target_) return nullptr;
        auto token = life_.lock();
        return token && token->Alive() ? target_ : nullptr;
    }
    /// True while the target lives.
    explicit operator bool() const { return Get() != nullptr; }
    /// The live target, or nullptr once it is gone (check first).
    T* operator->() const { return Get(); }
    /// The live target; only when it lives.
    T& operator*() const { return *Get(); }
    /// Makes the handle null.
    void Reset() {
        target_ = nullptr;
        life_.reset();
    }

    /// The pointer this handle was made from, even if the target is gone; never dereference it
    /// unless Get() is non-null. For remapping handles when copying templates.
    T* Raw() const { return target_; }
    /// The target's liveness token (possibly expired).
    const std::weak_ptr<LifeToken>& Token() const { return life_; }

    /// Two handles are equal when they read the same (both null counts as equal).
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    /// A handle equals nullptr once its target is gone.
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }
    /// A handle equals a pointer when it reads as that pointer.
    friend bool operator==(const Ref& a, const T* p) { return a.Get() == p; }

private:
    T* target_ = nullptr;
    std::weak_ptr<LifeToken> life_;
};

}  // namespace echo
