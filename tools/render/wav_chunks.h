#pragma once

// Where the format and the samples of a RIFF WAVE file lie, found from the
// chunk headers alone, so a file of any length is walked without being read.

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

namespace tyx::render {

// A chunk's tag and size, before its body.
constexpr size_t kWavChunkHeaderBytes = 8;

struct WavChunks {
  std::vector<unsigned char> format;  // the body of the "fmt " chunk; empty without one
  bool hasData = false;               // a "data" chunk was found
  uint64_t dataOffset = 0;            // where the samples start
  uint64_t declaredDataBytes = 0;     // the size the "data" chunk's header gives
  uint64_t presentDataBytes = 0;      // how much of that the file holds
};

// None unless the stream is a RIFF WAVE file.
std::optional<WavChunks> findWavChunks(std::istream& file);

// Bytes per frame from the format chunk (its block alignment); 0 when unknown.
unsigned wavBlockAlign(const WavChunks& chunks);

// Little-endian fields, as RIFF keeps them.
uint32_t readLittle(const unsigned char* bytes, size_t count);

}  // namespace tyx::render
