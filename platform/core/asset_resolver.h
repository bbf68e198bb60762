#pragma once
// Loaders for asset fields: a scene file names an asset (a sound clip, a picture) by file name and
// the folder that owns that asset type registers how to load it. A field of type
// std::shared_ptr<A> is read from a text through the loader registered for A.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace echo {

/// Loaders of asset types by C++ type; one loader per type.
class AssetResolver {
public:
    /// Loads the asset named name (a file name relative to the loader's folder).
    template <class A>
    using Loader = std::function<Result<std::shared_ptr<A>>(std::string_view name)>;

    /// Sets (replaces) the loader for asset type A; kind names the type in messages ("sound clip").
    template <class A>
    void SetLoader(std::string kind, Loader<A> loader) {
        entries_[Key<A>()] = Entry{
            std::move(kind), [loader = std::move(loader)](std::string_view name) -> Result<std::shared_ptr<void>> {
                auto loaded = loader(name);
                if (!loaded) return loaded.error();
                return std::shared_ptr<void>(std::move(loaded.value()));
            }};
    }
    /// Removes the loader for asset type A.
    template <class A>
    void RemoveLoader() {
        entries_.erase(Key<A>());
    }
    /// True when a loader for A is set.
    template <class A>
    bool HasLoader() const {
        return entries_.count(Key<A>()) != 0;
    }
    /// Loads name through A's loader; an Error when no loader is set or the loader fails.
    template <class A>
    Result<std::shared_ptr<A>> Load(std::string_view name) const {
        auto it = entries_.find(Key<A>());
        if (it == entries_.end()) return Error{"no loader for this asset type"};
        auto loaded = it->second.load(name);
        if (!loaded) return Error{it->second.kind + " \"" + std::string(name) + "\": " + loaded.error().message};
        return std::static_pointer_cast<A>(std::move(loaded.value()));
    }

    /// The process-wide resolver that scene loading uses unless told otherwise.
    static AssetResolver& Default();

private:
    struct Entry {
        std::string kind;
        std::function<Result<std::shared_ptr<void>>(std::string_view)> load;
    };
    template <class A>
    static const void* Key() {
        static const char key = 0;
        return &key;
    }
    std::map<const void*, Entry> entries_;
};

}  // namespace echo
