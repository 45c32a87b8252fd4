// The connection window's missing-only box lives in "Vorn2a.options", not
// in the fixed-size settings record; Apply stores it, Cancel drops it, and
// the session's download options follow it.
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "main/gui/TForm7.h"
#include "main/session/DeviceSession.h"
#include "main/shell/ExtraSettings.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

using namespace vorn;
namespace fs = std::filesystem;

namespace {
struct World {
  TempDir home;
  FakeClock clock;
  RecordingTransferView view;
  RecordingDialogs dialogs;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  CurrentDevice current;
  TIniRecord ini;
  DeviceSession session{host, ini, fields, current, home.path.string()};
  World() {
    ini.SetDirectoryDefaults(home.path.string());
    ini.SetOtherDefaults();
  }
  std::string Options() const { return ExtraSettings::PathIn(home.path.string()); }
};
}  // namespace

class TForm7MissingOnlyTest : public QObject {
  Q_OBJECT

 private slots:
  void applyStoresTheBoxBesideTheRecord() {
    World w;
    { std::ofstream(w.Options()) << "other.key=7\n"; }
    TForm7 f(w.session);
    f.show();
    QVERIFY(!f.MissingOnlyBox()->isChecked());
    QVERIFY(!w.session.OptionsFromSettings().missingOnly);

    f.MissingOnlyBox()->setChecked(true);
    static_cast<QDialog&>(f)
        .reject();  // Cancel: nothing stored, the box shows the stored value again
    QVERIFY(!w.session.OptionsFromSettings().missingOnly);
    QVERIFY(!f.MissingOnlyBox()->isChecked());

    f.show();
    f.MissingOnlyBox()->setChecked(true);
    f.ApplyButton()->click();
    QVERIFY(w.session.OptionsFromSettings().missingOnly);
    ExtraSettings extra;
    QVERIFY(extra.Load(w.Options()));
    QCOMPARE(extra.GetInt("other.key", 0), 7);  // other settings kept

    TForm7 again(w.session);
    QVERIFY(again.MissingOnlyBox()->isChecked());
  }

  void anUnwritableFileKeepsTheWindowOpen() {
    World w;
    fs::create_directory(w.Options());  // a directory where the file belongs
    TForm7 f(w.session);
    f.show();
    f.MissingOnlyBox()->setChecked(true);
    f.ApplyButton()->click();
    QVERIFY(f.isVisible());
    QVERIFY(!w.dialogs.calls.empty());
    QVERIFY(QString::fromStdString(w.dialogs.calls.back().text)
                .startsWith("Ошибка записи файла Vorn2a.options"));
  }
};

QTEST_MAIN(TForm7MissingOnlyTest)
#include "TForm7MissingOnly_qtest.moc"
