#pragma once
// Test doubles of the launcher's seams: a starter that records what it was
// asked to start, and dialogs that answer from a script.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "launcher/LaunchRules.h"
#include "launcher/LauncherDialogs.h"
#include "launcher/ProcessStarter.h"

namespace vorn {

class FakeStarter final : public ProcessStarter {
 public:
  std::vector<TLaunchCommand> Started;  // every call, failed ones too
  std::string FailWith;                 // when set, every start fails with it

  bool StartDetached(const TLaunchCommand& command, std::string* error) override {
    Started.push_back(command);
    if (FailWith.empty()) return true;
    if (error) *error = FailWith;
    return false;
  }
};

class FakeDialogs final : public LauncherDialogs {
 public:
  std::deque<std::optional<std::string>> Choices;  // answers of the file dialog
  std::vector<std::string> OpenedAt;               // where the file dialog opened
  std::vector<std::string> Messages;

  std::optional<std::string> ChooseFile(QWidget*, const std::string& start) override {
    OpenedAt.push_back(start);
    if (Choices.empty()) return std::nullopt;
    std::optional<std::string> c = Choices.front();
    Choices.pop_front();
    return c;
  }
  void ShowMessage(QWidget*, const std::string& text) override { Messages.push_back(text); }
};

// A PATH of named executables only.
inline FindExecutable FakePath(std::map<std::string, std::string> found) {
  return [found = std::move(found)](const std::string& name) {
    const auto it = found.find(name);
    return it == found.end() ? std::string() : it->second;
  };
}

// An empty file at `path`, its folders made.
inline void MakeEmptyFile(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

}  // namespace vorn
