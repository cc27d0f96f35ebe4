// The default extension that a save's answer gets from any dialog, on every
// system: judged by the name after the system's last path separator.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/os/file_chooser.h"

namespace tyx {
namespace {

using Style = FileChooserRequest::Style;

// A path written with '/' as this system writes it.
std::string native(std::string path) {
  std::replace(path.begin(), path.end(), '/', pathSeparator());
  return path;
}

FileChooserRequest requestFor(Style style, const char* extension) {
  FileChooserRequest request;
  request.style = style;
  request.extension = extension;
  return request;
}

struct ExtensionCase {
  const char* what;
  Style style;
  const char* extension;
  const char* chosen;
  const char* result;
};

TEST(DialogDefaultExtension, JoinsOnlyBareNamesWhenSaving) {
  const ExtensionCase cases[] = {
      {"a bare name", Style::kSave, "tyx", "/x/name", "/x/name.tyx"},
      {"a name alone", Style::kSave, "tyx", "name", "name.tyx"},
      {"the type's extension", Style::kSave, "tyx", "/x/name.tyx", "/x/name.tyx"},
      {"another extension", Style::kSave, "tyx", "/x/name.other", "/x/name.other"},
      {"a dot in a folder", Style::kSave, "tyx", "/x.y/name", "/x.y/name.tyx"},
      {"a hidden file's leading dot", Style::kSave, "tyx", "/x/.hidden", "/x/.hidden.tyx"},
      {"a folder", Style::kSave, "tyx", "/x/", "/x/"},
      {"opening", Style::kOpen, "tyx", "/x/name", "/x/name"},
      {"a type without extension", Style::kSave, "", "/x/name", "/x/name"},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> paths = {native(c.chosen)};
    addDefaultExtension(requestFor(c.style, c.extension), paths);
    EXPECT_EQ(paths, std::vector<std::string>{native(c.result)});
  }
}

TEST(DialogDefaultExtension, JoinsEveryPathOfAnAnswerAndOnlyOnce) {
  const FileChooserRequest request = requestFor(Style::kSave, "tyb");
  std::vector<std::string> paths = {native("/x/kept.tyb"), native("/x/two"), ""};
  addDefaultExtension(request, paths);
  const std::vector<std::string> expected = {native("/x/kept.tyb"), native("/x/two.tyb"), ""};
  EXPECT_EQ(paths, expected);
  // The dialog's answer may pass through it again on its way to the files.
  addDefaultExtension(request, paths);
  EXPECT_EQ(paths, expected);

  std::vector<std::string> none;
  addDefaultExtension(request, none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace tyx
