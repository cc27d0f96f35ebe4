/*
 * Converts preset records and MIDI values between memory and their byte images. A reader first has
 * the identity and the kind byte judged, combines that verdict with the caller's option into one
 * swap flag, and passes the flag to each record or value it reads. Writers take no flag: they
 * store values in the machine's own order, which a later reader recognises from the identity.
 */
#include "presets/preset_images.h"

#include <cstring>

namespace tyx {
namespace {

// Copied with memcpy because the five-byte header leaves values at odd offsets: a record's first
// one is at 5 + 24 = 29.
uint32_t loadWord(const unsigned char* bytes) {
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

void storeWord(unsigned char* bytes, uint32_t word) {
  std::memcpy(bytes, &word, sizeof word);
}

float loadValue(const unsigned char* bytes, bool swap) {
  uint32_t word = loadWord(bytes);
  // Reversed while still an integer, since a foreign pattern held as a float could be a NaN whose
  // bits change in a copy.
  if (swap) word = reverseBytes(word);
  float value;
  std::memcpy(&value, &word, sizeof value);
  return limitToUnit(value);  // a value from outside is within 0..1 like any other
}

void storeValue(unsigned char* bytes, float value) {
  std::memcpy(bytes, &value, sizeof value);
}

constexpr int kRecordSize = sizeof(PresetRecord);
static_assert(sizeof(float) == kImageValueSize, "values are 32-bit floats");

}  // namespace

ImageByteOrder detectImageByteOrder(const unsigned char* image, unsigned char kind,
                                    int32_t uniqueId) {
  const uint32_t id = static_cast<uint32_t>(uniqueId);
  const uint32_t identity = loadWord(image);
  ImageByteOrder order = ImageByteOrder::kRejected;
  if (identity == reverseBytes(id))
    order = ImageByteOrder::kReversed;
  else if (identity == id)
    order = ImageByteOrder::kNative;
  // The identity alone is not enough: a bank image offered as a preset has the right id and is
  // rejected here.
  if (image[kImageKindOffset] != kind) order = ImageByteOrder::kRejected;
  return order;
}

bool swapImageValues(ImageByteOrder order, bool reversedOption) {
  // A reversed image read with the option set gives false, as two swaps cancel out.
  return (order == ImageByteOrder::kReversed) != reversedOption;
}

void writeImageHeader(unsigned char* image, int32_t uniqueId, unsigned char kind) {
  storeWord(image, static_cast<uint32_t>(uniqueId));
  image[kImageKindOffset] = kind;
}

const unsigned char* recordInImage(const unsigned char* image, int index) {
  // Record 2 starts at 5 + 2 × 216 = 437; the index is not checked against the image's length.
  return image + kImageHeaderSize + index * kRecordSize;
}

unsigned char* recordInImage(unsigned char* image, int index) {
  return image + kImageHeaderSize + index * kRecordSize;
}

void readImageRecord(const unsigned char* bytes, PresetRecord& record, bool swap) {
  std::memcpy(record.name, bytes, kPresetNameLength);
  for (int i = 0; i < kNumPresetValues; ++i)
    setPresetValue(record, i, loadValue(bytes + kPresetNameLength + i * kImageValueSize, swap));
}

void writeImageRecord(const PresetRecord& record, unsigned char* bytes) {
  std::memcpy(bytes, record.name, kPresetNameLength);
  for (int i = 0; i < kNumPresetValues; ++i)
    storeValue(bytes + kPresetNameLength + i * kImageValueSize, presetValue(record, i));
}

float readImageValue(const unsigned char* image, int index, bool swap) {
  return loadValue(image + kImageHeaderSize + index * kImageValueSize, swap);
}

void writeImageValue(unsigned char* image, int index, float value) {
  storeValue(image + kImageHeaderSize + index * kImageValueSize, value);
}

}  // namespace tyx
