#pragma once

// The preset, bank and MIDI-settings images: a five-byte header of unique ID and
// kind byte, then records or values in the writer's byte order. Files and the
// settings store hold exactly these bytes.

#include <cstdint>

#include "presets/byte_order.h"
#include "presets/preset_record.h"

namespace tyx {

constexpr int kImageHeaderSize = 5;
constexpr int kImageKindOffset = 4;
constexpr int kImageValueSize = 4;
constexpr int kPresetImageSize = kImageHeaderSize + static_cast<int>(sizeof(PresetRecord));
constexpr int kBankImageSize =
    kImageHeaderSize + kNumPresets * static_cast<int>(sizeof(PresetRecord));
constexpr int kMidiImageSize = kImageHeaderSize + kNumPresetValues * kImageValueSize;
static_assert(kPresetImageSize == 221 && kBankImageSize == 13181 && kMidiImageSize == 197,
              "image sizes");

constexpr unsigned char kPresetImageKind = 0x21;
constexpr unsigned char kBankImageKind = 0x37;
constexpr unsigned char kMidiImageKind = 0x0B;

// How an image's values are to be read: as written here, reversed, or not at all
// (another product's identity, or another kind of image).
enum class ImageByteOrder { kRejected, kNative, kReversed };
ImageByteOrder detectImageByteOrder(const unsigned char* image, unsigned char kind,
                                    int32_t uniqueId);

// The reversed option swaps once more: it fixes images whose values were written
// in the other byte order from their identity.
bool swapImageValues(ImageByteOrder order, bool reversedOption);

void writeImageHeader(unsigned char* image, int32_t uniqueId, unsigned char kind);

// Record i of an image (0 for a preset image).
const unsigned char* recordInImage(const unsigned char* image, int index);
unsigned char* recordInImage(unsigned char* image, int index);

// Names are bytes and never change with the byte order; only the values do.
void readImageRecord(const unsigned char* bytes, PresetRecord& record, bool swap);
void writeImageRecord(const PresetRecord& record, unsigned char* bytes);

// Value i of a MIDI-settings image.
float readImageValue(const unsigned char* image, int index, bool swap);
void writeImageValue(unsigned char* image, int index, float value);

}  // namespace tyx
