#pragma once

// Looking up what an LV2 host hands over: a feature by URI, an option by key.

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace tyx::lv2 {

inline const void* featureData(const LV2_Feature* const* features, const char* uri) {
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
  return nullptr;
}

// The value of the host's option keyURI if it has the type and size asked for.
inline const void* optionValue(const LV2_Feature* const* features, const char* keyUri,
                               const char* typeUri, uint32_t size) {
  const auto* options =
      static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
  const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
  if (!options || !map) return nullptr;
  const LV2_URID key = map->map(map->handle, keyUri);
  const LV2_URID type = map->map(map->handle, typeUri);
  for (const LV2_Options_Option* o = options; o->key; ++o)
    if (o->key == key && o->type == type && o->size == size) return o->value;
  return nullptr;
}

}  // namespace tyx::lv2
