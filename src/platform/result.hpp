/*
 * Holds the outcome of a call as either a value or an Error, and the caller tests ok() before
 * reading one side. Result<T> keeps both in one variant, while Result<void> needs only an error
 * and a flag. The implicit constructors let a function return a plain value or an Error directly.
 */
#pragma once
// Errors cross the platform seam as values: a call that can fail returns Result<T> or Status.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace kelvo::platform {

struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T& value() const& {
    // With asserts compiled out, std::get still throws std::bad_variant_access on a failed Result.
    assert(ok());
    return std::get<T>(state_);
  }
  T& value() & {
    assert(ok());
    return std::get<T>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<T>(std::move(state_));
  }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  const Error& error() const {
    assert(!ok());
    return std::get<Error>(state_);
  }
  T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // Success is the default state, which is what "return {};" yields in a function returning
  // Status.
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    assert(failed_);
    return error_;
  }

 private:
  Error error_;
  // Kept apart from the message, since an Error may carry an empty one.
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace kelvo::platform
