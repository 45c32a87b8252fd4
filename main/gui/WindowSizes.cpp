/*
 * Keeps window sizes in one ini file between runs. Track sizes a window from the file or from its
 * default, both fitted to the primary screen, and attaches a SizeKeeper that writes the size back
 * each time the window hides. The file path is process-wide state set by SetFile; while it is
 * empty nothing is read or written. Keys are "size/" plus the objectName, so tracked windows
 * sharing a name share one entry.
 */
#include "main/gui/WindowSizes.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace vorn {

namespace {

// A function-local static is initialised on first use, whatever order other files' statics run in.
std::string& Path() {
  static std::string path;
  return path;
}

QString Key(const QWidget* w) { return "size/" + w->objectName(); }

// Saves the window's size whenever it goes out of sight.
class SizeKeeper : public QObject {
 public:
  explicit SizeKeeper(QWidget* w) : QObject(w), window_(w) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    // Maximized or minimized sizes are not stored, so the next run reopens at the last normal
    // size.
    if (o == window_ && e->type() == QEvent::Hide && !Path().empty() && !window_->isMaximized() &&
        !window_->isMinimized()) {
      QSettings s(QString::fromStdString(Path()), QSettings::IniFormat);
      s.setValue(Key(window_), window_->size());
    }
    // Returning false lets the hide event reach the window as usual.
    return false;
  }

 private:
  QWidget* window_;
};

}  // namespace

void WindowSizes::SetFile(const std::string& path) { Path() = path; }

const std::string& WindowSizes::File() { return Path(); }

QSize WindowSizes::Fitted(QSize fallback) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return fallback;
  const QSize room = screen->availableGeometry().size();
  // E.g. a 1920×1040 available area caps sizes at 1824×956: a default of 1180×720 stays, 2000×1000
  // becomes 1824×956.
  return fallback.boundedTo(QSize(room.width() * 95 / 100, room.height() * 92 / 100));
}

void WindowSizes::Track(QWidget* w, QSize fallback) {
  QSize size = Fitted(fallback);
  if (!Path().empty()) {
    QSettings s(QString::fromStdString(Path()), QSettings::IniFormat);
    const QSize kept = s.value(Key(w)).toSize();
    // A size from a larger screen is fitted too; a nonsense one is ignored.
    if (kept.isValid() && kept.width() >= 200 && kept.height() >= 150) size = Fitted(kept);
  }
  // The widget's minimum size wins over the fitted one.
  w->resize(size.expandedTo(w->minimumSize()));
  // The keeper is parented to w, so it is destroyed with the window.
  w->installEventFilter(new SizeKeeper(w));
}

}  // namespace vorn
