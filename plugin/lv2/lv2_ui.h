#pragma once

// The effect's own editor as an LV2 X11 UI, embedded in the host's window. The
// editor lives inside the effect, which the UI reaches through instance access;
// the UI opens, idles and closes it as a VST host does, and keeps the host's
// control ports in step with the effect both ways.

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <memory>

#include "plugin/lv2/lv2_plugin.h"

namespace tyx::lv2 {

class EditorUi final : public EditorLink {
 public:
  // Null without the host's window or the plug-in instance, or when the editor
  // cannot open there.
  static std::unique_ptr<EditorUi> create(LV2UI_Write_Function write, LV2UI_Controller controller,
                                          LV2UI_Widget* widget, const LV2_Feature* const* features);
  ~EditorUi();
  EditorUi(const EditorUi&) = delete;
  EditorUi& operator=(const EditorUi&) = delete;

  // A control port's value as the host holds it.
  void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);
  // The host's idle call: the editor's idle, then the effect's own changes to the host.
  int idle();
  // Options the host sets while the UI is open: a new ui:scaleFactor zooms
  // the window at the next idle.
  uint32_t setOptions(const LV2_Options_Option* options);

  // The editor's calls into its host, on this thread.
  void parameterEdited(int index, float value) override;
  void editBegun(int index) override;
  void editEnded(int index) override;
  bool canSizeWindow() const override;
  bool windowSizeWanted(int width, int height) override;

 private:
  EditorUi(PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller);
  bool open(void* parent, LV2UI_Widget* widget);
  void writeToHost(int index, float value);
  // Changes made inside the effect (MIDI, learn, a preset chosen in the panel,
  // a restored state) go to the host's ports, so its controls follow.
  void passInsideChangesToHost();
  // The host's window scale goes to the editor as a VST host's content scale.
  void passScaleFactor(float factor);

  PluginInstance& plugin_;
  AEffEditor& editor_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Resize* resize_ = nullptr;
  const LV2UI_Touch* touch_ = nullptr;
  const LV2_URID_Map* map_ = nullptr;
  float hostValue_[kNumEngineParams] = {};
  float effectValue_[kNumEngineParams] = {};
};

}  // namespace tyx::lv2
