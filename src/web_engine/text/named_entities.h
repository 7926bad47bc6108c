#pragma once
#include <optional>
#include <string_view>

// Bytes in the longest name of the HTML named character references.
inline constexpr std::size_t LONGEST_NAMED_REFERENCE = 31;
// Bytes in the longest of the older names that HTML also reads without a ';'.
inline constexpr std::size_t LONGEST_LEGACY_REFERENCE = 6;

// The characters (UTF-8) of an HTML named character reference, given its name without '&' and
// ';' (case matters: "Aacute" and "aacute" differ); none for an unknown name.
std::optional<std::string_view> named_reference(std::string_view name);
// The same for the older names that HTML also reads without their ';' ("&amp", "&copy"); none
// for every other name.
std::optional<std::string_view> legacy_named_reference(std::string_view name);
