/*
 * Starts real processes through QtProcessStarter. A shell script reports its working folder and
 * arguments into the file named by OUT. Bad programs or folders must fail with the system's
 * reason. Because the process is detached, the test waits for the report file to appear rather
 * than for the process.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "launcher/ProcessStarter.h"

using namespace vorn;

class ProcessStarterTest : public QObject {
  Q_OBJECT

 private slots:
  void startsInTheGivenFolderWithTheGivenArguments() {
    QTemporaryDir tmp;
    // A folder name with a space and Cyrillic letters checks that the working folder is passed
    // through unchanged.
    QVERIFY(QDir().mkpath(tmp.filePath("Ворн 2")));
    const QString script = tmp.filePath("Ворн 2/report.sh");
    const QString out = tmp.filePath("out.txt");
    {
      QFile f(script);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // Written under another name first, so the test never reads half of it.
      f.write("#!/bin/sh\n{ pwd; echo \"$#:$*\"; } > \"$OUT.part\" && mv \"$OUT.part\" \"$OUT\"\n");
      f.close();
      QVERIFY(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }
    // OUT is set in this process's environment, which the started script inherits.
    qputenv("OUT", out.toUtf8());
    QtProcessStarter starter;
    std::string error;
    // In the second run "a b" must arrive as one argument, so the script writes "2:a b ю".
    for (const QStringList& args : {QStringList(), QStringList{"a b", "ю"}}) {
      // Removing the old report first means the wait below sees only this run's file.
      QFile::remove(out);
      TLaunchCommand cmd;
      cmd.Program = script.toStdString();
      for (const QString& a : args) cmd.Arguments.push_back(a.toStdString());
      cmd.WorkingDir = tmp.filePath("Ворн 2").toStdString();
      QVERIFY2(starter.StartDetached(cmd, &error), error.c_str());
      // Waits up to 20 seconds for the detached script to finish its report.
      QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
      QFile f(out);
      QVERIFY(f.open(QIODevice::ReadOnly));
      const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
      QCOMPARE(lines.value(0), tmp.filePath("Ворн 2"));
      QCOMPARE(lines.value(1), QString::number(args.size()) + ":" + args.join(' '));
    }
  }

  void aFailedStartGivesTheReason_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("workingDir");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no such program") << "/nonexistent/Vorn2a"
                                     << "/"
                                     << "No such file or directory";
    QTest::newRow("not executable") << "plain"
                                    << ""
                                    << "Permission denied";
    QTest::newRow("no such folder") << "/bin/true"
                                    << "/nonexistent"
                                    << "No such file or directory";
  }
  void aFailedStartGivesTheReason() {
    QFETCH(QString, program);
    QFETCH(QString, workingDir);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    // For the "plain" row the program becomes an empty file created here without execute
    // permission, run from its own folder.
    if (program == "plain") {
      program = tmp.filePath("plain");
      QFile f(program);
      QVERIFY(f.open(QIODevice::WriteOnly));
      workingDir = tmp.path();
    }
    TLaunchCommand cmd;
    cmd.Program = program.toStdString();
    cmd.WorkingDir = workingDir.toStdString();
    std::string error;
    QVERIFY(!QtProcessStarter().StartDetached(cmd, &error));
    // Only part of the system's message is required, so the wording around it may vary.
    QVERIFY2(QString::fromStdString(error).contains(reason), error.c_str());
  }
};

QTEST_GUILESS_MAIN(ProcessStarterTest)
#include "ProcessStarter_qtest.moc"
