#pragma once

// The effect's own editor as an LV2 X11 UI, embedded in the host's window. The
// editor lives inside the effect, which the UI reaches through instance access;
// the UI opens, idles and closes it as a VST host does, and keeps the host's
// control ports in step with the effect both ways.

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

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

  // The editor's calls into its host, on this thread.
  void parameterEdited(int index, float value) override;
  void editBegun(int index) override;
  void editEnded(int index) override;
  void windowSizeWanted(int width, int height) override;

 private:
  EditorUi(PluginInstance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller);
  bool open(void* parent, LV2UI_Widget* widget);
  void writeToHost(int index, float value);
  // Changes made inside the effect (MIDI, learn, a preset chosen in the panel,
  // a restored state) go to the host's ports, so its controls follow.
  void passInsideChangesToHost();

  PluginInstance& plugin_;
  AEffEditor& editor_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Resize* resize_ = nullptr;
  const LV2UI_Touch* touch_ = nullptr;
  // The host's window scale (ui:scaleFactor; 1 when it gives none). The editor
  // draws at 100 % until it can zoom; then this is the scale it opens at.
  float hostScaleFactor_ = 1.0f;
  float hostValue_[kNumEngineParams] = {};
  float effectValue_[kNumEngineParams] = {};
};

}  // namespace tyx::lv2
