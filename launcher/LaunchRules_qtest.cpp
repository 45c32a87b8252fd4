/*
 * Qt Test checks of the launch rules against real files in temporary directories. initTestCase
 * builds one shared tree for the PlanStart table, while findOnPath and folderHoldsProgram build
 * their own directories on each run. PlanStart receives its lookup from FakePath over a
 * name-to-path map, so those rows never consult the real PATH.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "launcher/LaunchRules.h"
#include "testing/LauncherFakes.h"

using namespace vorn;

namespace {

// Makes the file (and its folders); executable when asked.
void Touch(const QString& path, bool executable = true) {
  // Missing parent folders are created first, so a path like "win/Quarn31/quarn.exe" is made in
  // one call.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
  f.write("#!/bin/sh\n");
  f.close();
  // Only the owner execute bit is added; with executable=false the file keeps the permissions it
  // was created with, which FindOnPath's access check then meets.
  if (executable) f.setPermissions(f.permissions() | QFile::ExeOwner);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

class LaunchRulesTest : public QObject {
  Q_OBJECT

  QTemporaryDir tmp_;
  // Paths inside the shared temporary directory, which lives as long as the test object.
  QString T(const QString& rel) const { return tmp_.filePath(rel); }

 private slots:
  void initTestCase() {
    QVERIFY(tmp_.isValid());
    // Cyrillic folder names run through every row that uses them, so the comparisons also cover
    // non-ASCII paths.
    Touch(T("Ворн/Vorn2a"));
    Touch(T("Ворн/run.sh"));
    // The .exe files are left without the execute bit: PlanStart does not check it, and the row
    // without wine expects them planned as they are.
    Touch(T("win/Quarn31/quarn.exe"), false);
    Touch(T("win/Quarn31/QUARN.EXE"), false);
    Touch(T("bin/quarn"));
    Touch(T("bin/wine"));
    // A folder whose name ends in .exe, to show that the folder check comes before the wine rule.
    QDir().mkpath(T("folder.exe"));
  }

  void planStart_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("wineOnPath");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("error");
    const QString wine = T("bin/wine");
    QTest::newRow("own program from its folder")
        << T("Ворн/Vorn2a") << true << T("Ворн/Vorn2a") << QStringList() << T("Ворн") << "";
    // Normalisation removes the ".." and "." so the plain path is expected.
    QTest::newRow("path made plain") << T("Ворн/../Ворн/./run.sh") << false << T("Ворн/run.sh")
                                     << QStringList() << T("Ворн") << "";
    QTest::newRow("windows program through wine")
        << T("win/Quarn31/quarn.exe") << true << wine << QStringList{T("win/Quarn31/quarn.exe")}
        << T("win/Quarn31") << "";
    QTest::newRow("any case of .exe")
        << T("win/Quarn31/QUARN.EXE") << true << wine << QStringList{T("win/Quarn31/QUARN.EXE")}
        << T("win/Quarn31") << "";
    QTest::newRow("no wine: started as it is")
        << T("win/Quarn31/quarn.exe") << false << T("win/Quarn31/quarn.exe") << QStringList()
        << T("win/Quarn31") << "";
    // "quarn" has no slash, so the fake lookup resolves it to bin/quarn, which then runs in bin.
    QTest::newRow("name only: from PATH, in its folder")
        << "quarn" << true << T("bin/quarn") << QStringList() << T("bin") << "";
    // quarn31 is not in the fake map, so the lookup returns empty.
    QTest::newRow("name not on PATH") << "quarn31" << true << "" << QStringList() << ""
                                      << "программа не найдена в PATH";
    QTest::newRow("empty path") << "" << true << "" << QStringList() << ""
                                << "путь к программе не задан";
    QTest::newRow("missing file") << T("Ворн/Vorn2a.old") << true << "" << QStringList() << ""
                                  << "файл не найден";
    QTest::newRow("a folder") << T("folder.exe") << true << "" << QStringList() << ""
                              << "это папка, а не файл";
  }
  void planStart() {
    QFETCH(QString, path);
    QFETCH(bool, wineOnPath);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, workingDir);
    QFETCH(QString, error);
    // The fake lookup always knows quarn; wine is added only for rows that ask for it.
    std::map<std::string, std::string> found{{"quarn", T("bin/quarn").toStdString()}};
    if (wineOnPath) found["wine"] = T("bin/wine").toStdString();
    const TLaunchCommand cmd = PlanStart(path.toStdString(), FakePath(found));
    QCOMPARE(Q(cmd.Error), error);
    QCOMPARE(Q(cmd.Program), program);
    QStringList args;
    for (const auto& a : cmd.Arguments) args << Q(a);
    QCOMPARE(args, arguments);
    QCOMPARE(Q(cmd.WorkingDir), workingDir);
  }

  void findOnPath() {
    QTemporaryDir dir;
    Touch(dir.filePath("a/tool"), false);  // not executable: passed over
    Touch(dir.filePath("b/tool"));
    Touch(dir.filePath("c/tool"));
    QDir().mkpath(dir.filePath("d/sub"));
    // Two leading empty entries, then a (its tool not executable), b and c: b's tool is returned,
    // never c's.
    const std::string path = "::" + dir.filePath("a").toStdString() + ":" +
                             dir.filePath("b").toStdString() + ":" +
                             dir.filePath("c").toStdString();
    QCOMPARE(Q(FindOnPath("tool", path)), dir.filePath("b/tool"));
    // sub is a folder, not a regular file, so it is no match.
    QCOMPARE(Q(FindOnPath("sub", dir.filePath("d").toStdString())), QString());
    // A name with a slash is refused even though b/tool exists there and is executable.
    QCOMPARE(Q(FindOnPath("b/tool", dir.path().toStdString())), QString());
    QCOMPARE(Q(FindOnPath("tool", "")), QString());
    // An empty entry is not the current directory.
    const QString cwd = QDir::currentPath();
    // With the current directory holding an executable tool, a PATH made only of empty entries
    // still finds nothing.
    QVERIFY(QDir::setCurrent(dir.filePath("b")));
    QCOMPARE(Q(FindOnPath("tool", ":")), QString());
    // The old directory is restored so later tests do not run from b.
    QDir::setCurrent(cwd);
  }

  void folderHoldsProgram_data() {
    QTest::addColumn<bool>("quarn");
    QTest::addColumn<QString>("present");  // files in the folder of the choice
    QTest::addColumn<bool>("holds");
    // Vorn2a needs its exact case and a regular file; quarn matches "quarn" or "quarn.exe" in any
    // case, and no other name.
    QTest::newRow("Vorn2a beside") << false << "Vorn2a" << true;
    QTest::newRow("Vorn2a in another case") << false << "vorn2a" << false;
    QTest::newRow("Vorn2a.exe is not Vorn2a") << false << "Vorn2a.exe" << false;
    QTest::newRow("a folder named Vorn2a") << false << "Vorn2a/" << false;
    QTest::newRow("quarn") << true << "quarn" << true;
    QTest::newRow("quarn.exe") << true << "quarn.exe" << true;
    QTest::newRow("QUARN.EXE of a Windows install") << true << "QUARN.EXE" << true;
    QTest::newRow("Quarn31.exe is another name") << true << "Quarn31.exe" << false;
    QTest::newRow("a folder named quarn") << true << "quarn/" << false;
    QTest::newRow("nothing but the choice") << true << "" << false;
  }
  void folderHoldsProgram() {
    QFETCH(bool, quarn);
    QFETCH(QString, present);
    QFETCH(bool, holds);
    QTemporaryDir dir;
    Touch(dir.filePath("Папка/chosen.bin"));
    // A trailing slash marks a folder to create instead of a file; an empty entry leaves only
    // chosen.bin in the folder.
    if (present.endsWith('/')) {
      QVERIFY(QDir().mkpath(dir.filePath("Папка/" + present)));
    } else if (!present.isEmpty()) {
      Touch(dir.filePath("Папка/" + present));
    }
    const TProgram program = quarn ? TProgram::Quarn : TProgram::Vorn2a;
    QCOMPARE(FolderHoldsProgram(program, dir.filePath("Папка/chosen.bin").toStdString()), holds);
  }
};

QTEST_GUILESS_MAIN(LaunchRulesTest)
#include "LaunchRules_qtest.moc"
