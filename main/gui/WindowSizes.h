#pragma once
// Window sizes kept between runs: each tracked window opens at the size the
// user left it at, or at its default fitted to the screen, and its size is
// saved whenever it is hidden. The file is "Vorn2a.windows" in the program
// directory (an ini file Qt writes through a temporary file).
//
//   WindowSizes::SetFile(programDir + "/Vorn2a.windows");   // once, at start
//   WindowSizes::Track(this, QSize(1180, 720));               // in a constructor
#include <QSize>
#include <string>

class QWidget;

namespace vorn {

class WindowSizes {
 public:
  // Empty: sizes are neither read nor saved (tests, other programs).
  static void SetFile(const std::string& path);
  static const std::string& File();
  // Sizes `w` (its objectName is the key) and saves its size when hidden.
  static void Track(QWidget* w, QSize fallback);
  // The default fitted into the available screen area.
  static QSize Fitted(QSize fallback);
};

}  // namespace vorn
