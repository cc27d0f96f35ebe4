// The Linux file dialog: zenity or kdialog started without a shell beside the
// caller, watched by polling, its answer read from its output with the default
// extension added, and cancelled; stand-in programs on the search path play
// the dialogs.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/os/file_chooser.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

using Style = FileChooserRequest::Style;

// The lines without their line ends. A file that does not exist gives an empty list, so tests
// check the count before they index into it.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the stand-in wrote to path as its process id; 0 when nothing came.
pid_t pidWrittenTo(const std::string& path) {
  const Clock::time_point end = Clock::now() + 5s;
  while (Clock::now() < end) {
    const std::vector<std::string> lines = linesOf(path);
    if (!lines.empty() && !lines[0].empty()) return pid_t(std::stol(lines[0]));
    std::this_thread::sleep_for(2ms);
  }
  return 0;
}

// No process of that id any more, not even one left unreaped.
bool isReaped(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// Gone, or ended and waiting for whoever its parent now is (a process left
// behind by the stand-in is the child of init, not ours).
bool hasEnded(pid_t pid) {
  const std::vector<std::string> stat = linesOf("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const size_t name = stat[0].rfind(')');
  return name != std::string::npos && stat[0].compare(name, 3, ") Z") == 0;
}

// The process's open descriptors, without the one that lists them.
std::vector<int> openDescriptors() {
  std::vector<int> descriptors;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return descriptors;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor != dirfd(folder)) descriptors.push_back(descriptor);
  }
  closedir(folder);
  std::sort(descriptors.begin(), descriptors.end());
  return descriptors;
}

// Polls as an editor's idle would, until the dialog is no longer open.
DialogProgress pollUntilEnded(FileDialog& dialog, std::vector<std::string>& paths) {
  const Clock::time_point end = Clock::now() + 10s;
  DialogProgress progress = dialog.poll(paths);
  while (progress == DialogProgress::kOpen && Clock::now() < end) {
    std::this_thread::sleep_for(2ms);
    progress = dialog.poll(paths);
  }
  return progress;
}

// What the platform's dialog answers to request, polled until it has ended;
// empty when none starts.
std::vector<std::string> choose(const FileChooserRequest& request) {
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  std::vector<std::string> paths;
  if (!dialog->start(request)) return paths;
  EXPECT_EQ(pollUntilEnded(*dialog, paths), DialogProgress::kChosen);
  return paths;
}

bool waitFor(const std::function<bool()>& done) {
  const Clock::time_point end = Clock::now() + 5s;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// One request for both styles; only title and default name differ. Opening has no default name, so
// the dialog gets the bare folder.
FileChooserRequest presetRequest(Style style) {
  FileChooserRequest request;
  request.style = style;
  request.title = style == Style::kSave ? "Save preset" : "Load preset";
  request.initialDirectory = "/home/me/sounds/";
  request.fileTypeDescription = "Tyx Preset";
  request.extension = "tyx";
  request.defaultFileName = style == Style::kSave ? "lead.tyx" : "";
  return request;
}

// A folder of stand-in dialogs that is the whole search path: each writes its
// arguments one per line and answers what the test asks for.
class DialogProgramsTest : public ::testing::Test {
 protected:
  DialogProgramsTest() {
    const char* path = std::getenv("PATH");
    // Remembers whether PATH was set at all, since an unset variable and an empty one must be
    // restored differently.
    hadPath_ = path != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (path) path_ = path;
    setenv("PATH", programs.path().c_str(), 1);
  }
  ~DialogProgramsTest() override {
    if (hadPath_)
      setenv("PATH", path_.c_str(), 1);
    else
      unsetenv("PATH");
  }

  void install(const std::string& name, const std::string& answer, int status) {
    installScript(name, "printf '%s' '" + answer + "'\nexit " + std::to_string(status) + "\n");
  }
  // A stand-in that records its arguments and its process id, then runs body
  // with the system's tools (the search path of the test holds only stand-ins).
  void installScript(const std::string& name, const std::string& body) {
    const std::string script =
        "#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ > '" + pidFile() + "'\n: > '" + arguments() +
        "'\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + arguments() + "'; done\n" + body;
    const std::string file = programs.file(name);
    ASSERT_TRUE(writeWholeFile(file, std::vector<unsigned char>(script.begin(), script.end())));
    ASSERT_EQ(chmod(file.c_str(), 0755), 0);
    unlink(pidFile().c_str());  // the last one's
  }
  std::string arguments() const { return output.file("arguments"); }
  std::string pidFile() const { return output.file("pid"); }
  // The stand-in's process id, once it has written it.
  pid_t programPid() const { return pidWrittenTo(pidFile()); }

  TemporaryFolder programs;
  TemporaryFolder output;

 private:
  bool hadPath_ = false;
  std::string path_;
};

TEST_F(DialogProgramsTest, WithoutADialogProgramNoDialogStarts) {
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  EXPECT_FALSE(dialog->start(presetRequest(Style::kOpen)));
  std::vector<std::string> paths;
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
}

struct CommandCase {
  const char* program;
  Style style;
  std::vector<std::string> arguments;
  const char* answer;
  const char* chosen;
};

TEST_F(DialogProgramsTest, EachProgramOpensInTheFolderWithTheFileType) {
  const char* filter = "Tyx Preset (*.tyx)";
  const std::string zenityFilter = std::string("--file-filter=") + filter + " | *.tyx";
  const CommandCase cases[] = {
      {"zenity",
       Style::kOpen,
       {"--file-selection", "--title=Load preset", "--filename=/home/me/sounds/", zenityFilter},
       "/home/me/sounds/pad.tyx\n",
       "/home/me/sounds/pad.tyx"},
      // Saving offers the default name; the file type's extension joins a bare name.
      {"zenity",
       Style::kSave,
       {"--file-selection", "--title=Save preset", "--save", "--filename=/home/me/sounds/lead.tyx",
        zenityFilter},
       "/home/me/sounds/new\n",
       "/home/me/sounds/new.tyx"},
      // kdialog serves when zenity is missing.
      {"kdialog",
       Style::kOpen,
       {"--title", "Load preset", "--getopenfilename", "/home/me/sounds/", filter},
       "/home/me/sounds/bass.tyx\n",
       "/home/me/sounds/bass.tyx"},
      {"kdialog",
       Style::kSave,
       {"--title", "Save preset", "--getsavefilename", "/home/me/sounds/lead.tyx", filter},
       "/home/me/sounds/new\n",
       "/home/me/sounds/new.tyx"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.style == Style::kSave ? " save" : " open"));
    install(c.program, c.answer, 0);
    EXPECT_EQ(choose(presetRequest(c.style)), std::vector<std::string>{c.chosen});
    EXPECT_EQ(linesOf(arguments()), c.arguments);
    ASSERT_EQ(unlink(programs.file(c.program).c_str()), 0);
  }
}

TEST_F(DialogProgramsTest, ArgumentsReachTheProgramLiterallyWithoutAShell) {
  install("zenity", "", 1);
  const std::string marker = output.file("touched");
  FileChooserRequest request = presetRequest(Style::kOpen);
  request.title = "Load $(touch " + marker + "); `touch " + marker + "` *";
  request.initialDirectory = "/a folder/with 'quotes'/";
  EXPECT_TRUE(choose(request).empty());
  const std::vector<std::string> lines = linesOf(arguments());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "--title=" + request.title);
  EXPECT_EQ(lines[2], "--filename=/a folder/with 'quotes'/");
  EXPECT_EQ(access(marker.c_str(), F_OK), -1);
}

struct ExtensionCase {
  Style style;
  const char* chosen;
  const char* result;
};

TEST_F(DialogProgramsTest, TheDefaultExtensionJoinsOnlyABareNameChosenForSaving) {
  const ExtensionCase cases[] = {
      {Style::kSave, "/x/name", "/x/name.tyx"},
      {Style::kSave, "/x/name.tyx", "/x/name.tyx"},
      {Style::kSave, "/x/name.other", "/x/name.other"},
      {Style::kOpen, "/x/name", "/x/name"},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.chosen);
    install("zenity", std::string(c.chosen) + "\n", 0);
    EXPECT_EQ(choose(presetRequest(c.style)), std::vector<std::string>{c.result});
  }
}

TEST_F(DialogProgramsTest, PollNeverWaitsForTheProgram) {
  installScript("zenity", "sleep 2\nprintf '/home/me/sounds/pad.tyx'\n");
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  const Clock::time_point started = Clock::now();
  ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
  std::vector<std::string> paths;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(dialog->poll(paths), DialogProgress::kOpen) << i;
    std::this_thread::sleep_for(1ms);
  }
  // Polls that waited for the program would have taken its two seconds.
  EXPECT_LT(Clock::now() - started, 1500ms);
  EXPECT_TRUE(paths.empty());
  dialog->cancel();
}

TEST_F(DialogProgramsTest, TheChosenPathArrivesOnceAndOneDialogRunsAtATime) {
  const std::string go = output.file("go");
  installScript("zenity", "while [ ! -e '" + go +
                              "' ]; do sleep 0.01; done\nprintf '/home/me/sounds/pad.tyx\\n'\n");
  std::unique_ptr<FileDialog> dialog = makeFileDialog();
  std::vector<std::string> paths;
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
  const pid_t program = programPid();
  ASSERT_GT(program, 0);
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kOpen);
  // A second one is refused, and the first goes on.
  EXPECT_FALSE(dialog->start(presetRequest(Style::kSave)));
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kOpen);

  ASSERT_TRUE(writeWholeFile(go, {}));
  ASSERT_EQ(pollUntilEnded(*dialog, paths), DialogProgress::kChosen);
  EXPECT_EQ(paths, std::vector<std::string>{"/home/me/sounds/pad.tyx"});
  EXPECT_TRUE(isReaped(program));
  paths.clear();
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
  EXPECT_TRUE(paths.empty());

  // Once reported, the next may start.
  ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
  ASSERT_EQ(pollUntilEnded(*dialog, paths), DialogProgress::kChosen);
  EXPECT_EQ(paths, std::vector<std::string>{"/home/me/sounds/pad.tyx"});
}

TEST_F(DialogProgramsTest, CancelEndsTheProgramAndWhatItStartedAndLeavesNothing) {
  const std::string started = output.file("started");
  installScript("zenity", "sleep 30 &\necho $! > '" + started + "'\nwait\n");
  struct sigaction hostBefore = {};
  sigaction(SIGCHLD, nullptr, &hostBefore);
  const std::vector<int> descriptorsBefore = openDescriptors();
  for (const bool byCancel : {true, false}) {
    SCOPED_TRACE(byCancel ? "cancel" : "destroyed while open");
    std::unique_ptr<FileDialog> dialog = makeFileDialog();
    ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
    const pid_t program = programPid();
    const pid_t sleeper = pidWrittenTo(started);
    ASSERT_GT(program, 0);
    ASSERT_GT(sleeper, 0);
    // A group of its own, which whatever it starts joins.
    EXPECT_EQ(getpgid(program), program);
    EXPECT_NE(getpgid(program), getpgrp());
    EXPECT_EQ(getpgid(sleeper), program);
    // One descriptor more, the end of its output, which no program the host
    // starts later inherits.
    std::vector<int> added;
    const std::vector<int> descriptorsWhileOpen = openDescriptors();
    std::set_difference(descriptorsWhileOpen.begin(), descriptorsWhileOpen.end(),
                        descriptorsBefore.begin(), descriptorsBefore.end(),
                        std::back_inserter(added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_TRUE(fcntl(added[0], F_GETFD) & FD_CLOEXEC);
    std::vector<std::string> paths;
    EXPECT_EQ(dialog->poll(paths), DialogProgress::kOpen);

    if (byCancel) {
      dialog->cancel();
      EXPECT_EQ(dialog->poll(paths), DialogProgress::kNone);
    } else {
      dialog.reset();
    }
    EXPECT_TRUE(isReaped(program)) << "no zombie";
    EXPECT_TRUE(waitFor([sleeper] { return hasEnded(sleeper); }));
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    EXPECT_TRUE(paths.empty());
    ASSERT_EQ(unlink(started.c_str()), 0);
    ASSERT_EQ(unlink(pidFile().c_str()), 0);
  }
  struct sigaction hostAfter = {};
  sigaction(SIGCHLD, nullptr, &hostAfter);
  EXPECT_EQ(hostAfter.sa_handler, hostBefore.sa_handler);
}

struct ProgramCase {
  const char* name;
  const char* body;
};

TEST_F(DialogProgramsTest, AFailedProgramOrOneThatPrintsGarbageOrTooMuchGivesNoPath) {
  const ProgramCase cases[] = {
      {"cancelled", "exit 1\n"},
      {"failed after answering", "printf '/x/pad.tyx\\n'\nexit 5\n"},
      {"two lines", "printf '/x/a.tyx\\n/x/b.tyx\\n'\n"},
      {"a NUL byte", "printf '/x/a\\000b.tyx\\n'\n"},
      {"a relative name", "printf 'pad.tyx\\n'\n"},
      {"one path far too long", "printf /\nhead -c 200000 /dev/zero | tr '\\000' a\n"},
      {"output without end", "yes /x/pad.tyx\n"},
  };
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    installScript("zenity", c.body);
    std::unique_ptr<FileDialog> dialog = makeFileDialog();
    ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
    const pid_t program = programPid();
    std::vector<std::string> paths = {"left over"};
    ASSERT_EQ(pollUntilEnded(*dialog, paths), DialogProgress::kChosen);
    EXPECT_TRUE(paths.empty());
    EXPECT_TRUE(isReaped(program));
  }
}

// A host's own SIGCHLD handling, which reaps every child that ends.
void reapEveryChild(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

TEST_F(DialogProgramsTest, AHostThatReapsItsChildrenItselfStillGetsThePath) {
  install("zenity", "/home/me/sounds/pad.tyx\n", 0);
  using Handler = void (*)(int);
  for (const Handler handler : {Handler(reapEveryChild), Handler(SIG_IGN)}) {
    SCOPED_TRACE(handler == SIG_IGN ? "ignored" : "handled");
    struct sigaction host = {};
    host.sa_handler = handler;
    host.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&host.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGCHLD, &host, &saved), 0);

    std::unique_ptr<FileDialog> dialog = makeFileDialog();
    ASSERT_TRUE(dialog->start(presetRequest(Style::kOpen)));
    const pid_t program = programPid();
    ASSERT_GT(program, 0);
    ASSERT_TRUE(waitFor([program] { return isReaped(program); })) << "the host reaped it first";
    std::vector<std::string> paths;
    EXPECT_EQ(pollUntilEnded(*dialog, paths), DialogProgress::kChosen);
    EXPECT_EQ(paths, std::vector<std::string>{"/home/me/sounds/pad.tyx"});

    struct sigaction now = {};
    sigaction(SIGCHLD, &saved, &now);
    EXPECT_EQ(now.sa_handler, handler) << "the host's handling stays in place";
    ASSERT_EQ(unlink(pidFile().c_str()), 0);
  }
}

TEST(PathSeparator, LinuxPathsUseSlash) {
  EXPECT_EQ(pathSeparator(), '/');
}

}  // namespace
}  // namespace tyx::test
