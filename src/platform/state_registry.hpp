#pragma once
// The shared state registry: records registered once, by type, and fetched by type everywhere.

#include <any>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace kelvo::platform {

class StateRegistry {
 public:
  // Registers the record of type T, built from `args`. A record is registered once and never
  // replaced: registering a type again keeps the first record and returns it.
  template <class T, class... Args>
  T& manage(Args&&... args) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = records_.try_emplace(std::type_index(typeid(T)));
    if (inserted) it->second = std::make_shared<T>(std::forward<Args>(args)...);
    return *std::static_pointer_cast<T>(it->second);
  }

  template <class T>
  bool has() const {
    return try_get<T>() != nullptr;
  }

  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = records_.find(std::type_index(typeid(T)));
    return it == records_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Fetching a record before it was registered is a programming error: it stops the process.
  template <class T>
  T& get() const {
    if (T* record = try_get<T>()) return *record;
    std::fprintf(stderr, "state record %s fetched before it was registered\n", typeid(T).name());
    std::abort();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> records_;
};

}  // namespace kelvo::platform
