#pragma once
// Run times and their text forms. A run time is a duration in 100-ns ticks (the wall clock's
// unit). Under one hour it reads "mm:ss.fff", from one hour on "hh:mm:ss.fff" (hours 0 to 23; days
// are not shown). Every field is truncated; only FloatTimeSpan rounds, once, to the millisecond.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"

namespace echo::game {

/// A duration in 100-nanosecond ticks, the unit of the wall clock.
using TickDuration = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

/// The run-time text of d: "mm:ss.fff" under one hour, else "hh:mm:ss.fff"; a negative duration
/// (the device clock moved back) gets a leading '-' before the fields of its magnitude.
std::string FormatRunTime(TickDuration d);

/// seconds rounded to the nearest millisecond (halves away from zero) as a duration; a value
/// that is not finite or lies beyond ±9×10^11 s (about 29,000 years) gives nullopt.
std::optional<TickDuration> SecondsToDuration(double seconds);

/// Parses a duration in the invariant text form "[-][d.]hh:mm[:ss[.fffffff]]" or a lone day count
/// "[-]d" (surrounding blanks allowed; hours 0-23, minutes and seconds 0-59, up to 7 fraction
/// digits); nullopt for any other text.
std::optional<TickDuration> ParseDurationText(std::string_view text);

/// A run-time text split into whole minutes and seconds with their fraction, as the target check
/// compares them. Negative texts negate both parts.
struct RunTimeFields {
    int64_t minutes = 0;
    double seconds = 0.0;
};

/// Splits a run-time text at every ':' and '.': "mm:ss.fff" (the short form), "hh:mm:ss.fff"
/// (the hour form; hours count as 60 minutes each) or "mm:ss"; each field only digits, an optional
/// leading '-'. nullopt for any other text.
std::optional<RunTimeFields> ParseRunTimeText(std::string_view text);

/// True when current has passed target: more whole minutes, or equal minutes and at least as many
/// seconds (equal counts). An unreadable text never counts as reached.
bool IsRunTimeReached(std::string_view current, std::string_view target);

}  // namespace echo::game
