// The one way an operation says it could not do what was asked: a Refusal,
// carried in a Result beside the value it would have given, or alone in an
// optional where there is no value. Nothing is thrown across layers for an
// expected failure, and no empty string stands for success.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace velquora {

// Why something was refused, as one line of text for a person (no program
// name, no line end). What the refusal means to the process (an exit
// status, a usage error) is its caller's business.
struct Refusal {
  std::string text;
  bool operator==(const Refusal&) const = default;
};

// A refusal or nothing: for operations that have no value to give.
using MaybeRefusal = std::optional<Refusal>;

template <typename T>
class [[nodiscard]] Result {
 public:
  // Implicit on purpose: an operation returns its value or its refusal as
  // it stands, and either becomes the Result.
  Result(T value)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Refusal refusal)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(refusal)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only when ok(): the value of a refusal is a fault of the caller's,
  // which ends the program at once.
  const T& value() const& { return *Checked(std::get_if<0>(&state_)); }
  T& value() & { return *Checked(std::get_if<0>(&state_)); }
  T&& value() && { return std::move(*Checked(std::get_if<0>(&state_))); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // Only when !ok(), likewise.
  const Refusal& refusal() const { return *Checked(std::get_if<1>(&state_)); }

  // The refusal, or nothing when there is a value: to pass a failure on.
  MaybeRefusal refused() const {
    if (ok()) return std::nullopt;
    return refusal();
  }

 private:
  // The alternative asked for, or the end. (Not assert: it would name this
  // file, by the build's own folder, in every binary.)
  template <typename Alternative>
  static Alternative* Checked(Alternative* alternative) {
    if (alternative == nullptr) std::abort();
    return alternative;
  }

  std::variant<T, Refusal> state_;
};

}  // namespace velquora
