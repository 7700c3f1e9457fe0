#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace orvanta::fuzz {

// A folder of this process for the files one input becomes. It lies in
// $ORVANTA_FUZZ_SCRATCH, else on /dev/shm when present (files there cost no disk
// writes), else in the system's temporary folder, and is removed at exit.
const std::filesystem::path& ScratchFolder();

// Empties the scratch folder and returns it.
const std::filesystem::path& FreshScratchFolder();

// Writes the bytes as the whole file; aborts when that fails, since a target
// that silently loses its input fuzzes nothing.
void WriteInputFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace orvanta::fuzz
