// Publishing a finished file: it appears complete under its name or not at all.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace receiver {

// Writes bytes as the file target. An existing target is replaced, or with keep_existing
// kept: the file then takes the first free name of STEM-2.EXT, STEM-3.EXT... and target
// says which. False with the cause in error when the file could not be written.
bool publish(std::span<const uint8_t> bytes, std::filesystem::path& target, bool keep_existing,
             std::string& error);

} // namespace receiver
