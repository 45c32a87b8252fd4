/*
 * Tests TLoadIni without a GUI. Table-driven rows check Parse against encodings, line ends, letter
 * case, blanks, quoting, comments and repeated keys or sections, and check that Render keeps other
 * sections, keys and line ends. Save followed by Load is shown to return awkward paths unchanged.
 * A missing file is shown to get the defaults at once with no temporary left behind, failed loads
 * to keep the defaults and name a reason, and a path with a line break to leave the file
 * untouched.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "launcher/TLoadIni.h"

using vorn::TLoadIni;
using vorn::TLoadPaths;

namespace {

// A missing file reads as an empty array, which then fails the comparison.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Succeeds only when every byte was written.
bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::string S(const QByteArray& b) { return b.toStdString(); }

}  // namespace

class TLoadIniTest : public QObject {
  Q_OBJECT

 private slots:
  void parse_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("vorn2a");
    QTest::addColumn<QByteArray>("quarn");
    QTest::newRow("as written") << QByteArray(
                                       "[Dir]\nVorn2a=/opt/v/Vorn2a\nQuarn=/opt/q/quarn.exe\n")
                                << QByteArray("/opt/v/Vorn2a") << QByteArray("/opt/q/quarn.exe");
    QTest::newRow("windows file, CRLF, no end of line")
        << QByteArray("[Dir]\r\nVorn2a=C:\\Program Files\\Vorn\\Vorn2a\\Vorn2a.exe\r\nQuarn=q")
        << QByteArray("C:\\Program Files\\Vorn\\Vorn2a\\Vorn2a.exe") << QByteArray("q");
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[Dir]\nQuarn=/q\n") << QByteArray() << QByteArray("/q");
    // Blanks around section names, keys and values are trimmed, and the names match in any case.
    QTest::newRow("names in any case, blanks around")
        << QByteArray("  [ dir ]  \n  VORN2A =  /a b  \n\tquarn\t=\t/q\t\n") << QByteArray("/a b")
        << QByteArray("/q");
    QTest::newRow("quotes enclosing the value")
        << QByteArray("[Dir]\nVorn2a=\" /lead\"\nQuarn='/single'\n") << QByteArray(" /lead")
        << QByteArray("/single");
    // A quote without its matching partner at the other end stays part of the value.
    QTest::newRow("a lone quote stays")
        << QByteArray("[Dir]\nVorn2a=\"/a\nQuarn=/b'\n") << QByteArray("\"/a") << QByteArray("/b'");
    QTest::newRow("missing keys read empty")
        << QByteArray("[Dir]\nOther=1\n") << QByteArray() << QByteArray();
    // Keys before the first section or in other sections are ignored, so Vorn2a stays empty.
    QTest::newRow("keys of other sections and before any section")
        << QByteArray("Vorn2a=/top\n[Paths]\nVorn2a=/x\nQuarn=/y\n[Dir]\nQuarn=/q\n")
        << QByteArray() << QByteArray("/q");
    // The second Vorn2a in the first Dir section and the whole second Dir section are ignored, so
    // Quarn reads empty.
    QTest::newRow("first key and first section win")
        << QByteArray("[Dir]\nVorn2a=/1\nVorn2a=/2\n[Dir]\nVorn2a=/3\nQuarn=/4\n")
        << QByteArray("/1") << QByteArray();
    // A line is a comment only when its key starts with ';'; after the first '=', both '=' and ';'
    // belong to the value.
    QTest::newRow("comments and equals signs in values")
        << QByteArray("; Vorn2a=/c\n[Dir]\n;Quarn=/c\nVorn2a=/a=b;c\n") << QByteArray("/a=b;c")
        << QByteArray();
    QTest::newRow("cyrillic UTF-8") << QByteArray("[Dir]\nVorn2a=/home/ю/Ворн/Vorn2a\n")
                                    << QByteArray("/home/ю/Ворн/Vorn2a") << QByteArray();
    // These bytes are not valid UTF-8, so they are converted as Windows-1251.
    QTest::newRow("cyrillic Windows-1251")
        << QByteArray("[Dir]\r\nVorn2a=C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB\\Vorn2a.exe\r\n")
        << QByteArray("C:\\Программы\\Vorn2a.exe") << QByteArray();
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QByteArray();
    // The explicit length keeps the leading NUL byte. No line forms a section, since "[[Dir" lacks
    // ']' and "]]=" does not start with '[', so nothing is read.
    QTest::newRow("garbage") << QByteArray("\0\xFF[[Dir\n=\n]]=\n", 13) << QByteArray()
                             << QByteArray();
  }
  void parse() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, vorn2a);
    QFETCH(QByteArray, quarn);
    const TLoadPaths p = TLoadIni::Parse(S(text));
    QCOMPARE(QByteArray::fromStdString(p.Vorn2aPath), vorn2a);
    QCOMPARE(QByteArray::fromStdString(p.QuarnPath), quarn);
  }

  void renderKeepsTheRestOfTheFile_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("new file") << QByteArray() << QByteArray("[Dir]\nVorn2a=/v\nQuarn=/q\n");
    // The values change in place while the header's case and the other keys stay as they were; the
    // key names are rewritten in their standard case.
    QTest::newRow("values replaced in place, other keys kept")
        << QByteArray("; launcher\n[dir]\nquarn=/old\nExtra=1\nVorn2a=/old\n\n[Other]\nK=V\n")
        << QByteArray("; launcher\n[dir]\nQuarn=/q\nExtra=1\nVorn2a=/v\n\n[Other]\nK=V\n");
    QTest::newRow("missing keys added at the end of the section")
        << QByteArray("[Dir]\nExtra=1\n\n[Other]\nK=V\n")
        << QByteArray("[Dir]\nExtra=1\nVorn2a=/v\nQuarn=/q\n\n[Other]\nK=V\n");
    QTest::newRow("section added at the end")
        << QByteArray("[Other]\nK=V") << QByteArray("[Other]\nK=V\n\n[Dir]\nVorn2a=/v\nQuarn=/q\n");
    // CRLF is kept, and the Windows-1251 section name comes out as UTF-8.
    QTest::newRow("CRLF kept, Windows-1251 turned into UTF-8")
        << QByteArray("[\xD0\xE0\xE7\xED\xEE\xE5]\r\n[Dir]\r\nVorn2a=C:\\v.exe\r\n")
        << QByteArray("[Разное]\r\n[Dir]\r\nVorn2a=/v\r\nQuarn=/q\r\n");
    // The empty first Dir section takes both keys right below its header, and the second section
    // is left as it stood.
    QTest::newRow("only the first Dir section")
        << QByteArray("[Dir]\n[Dir]\nVorn2a=/2\n")
        << QByteArray("[Dir]\nVorn2a=/v\nQuarn=/q\n[Dir]\nVorn2a=/2\n");
  }
  void renderKeepsTheRestOfTheFile() {
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, written);
    QCOMPARE(QByteArray::fromStdString(TLoadIni::Render(S(old), {"/v", "/q"})), written);
  }

  void pathsRoundTrip_data() {
    QTest::addColumn<QString>("vorn2a");
    QTest::addColumn<QString>("quarn");
    QTest::addColumn<QString>("vorn2aLine");  // as it stands in the file
    QTest::newRow("cyrillic") << "/home/оператор/Ворн 2/Vorn2a"
                              << "/opt/Кварц/QUARN31_3x_pr/Quarn31/quarn.exe"
                              << "Vorn2a=/home/оператор/Ворн 2/Vorn2a";
    // Both values are quoted on write, since reading would otherwise trim their blanks.
    QTest::newRow("blanks at the ends") << " /lead"
                                        << "/trail\t "
                                        << "Vorn2a=\" /lead\"";
    // Values already in quotes get one more pair, which reading strips again.
    QTest::newRow("quotes around") << "\"/q\""
                                   << "'/s'"
                                   << "Vorn2a=\"\"/q\"\"";
    // These characters need no quotes: only the first '=' splits a line, and sections and comments
    // are recognised only at a line's start.
    QTest::newRow("INI characters inside") << "/a=b/[Dir]/;c"
                                           << "/Ё#ё"
                                           << "Vorn2a=/a=b/[Dir]/;c";
    QTest::newRow("empty") << ""
                           << ""
                           << "Vorn2a=";
  }
  void pathsRoundTrip() {
    QFETCH(QString, vorn2a);
    QFETCH(QString, quarn);
    QFETCH(QString, vorn2aLine);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    TLoadIni ini(tmp.path().toStdString());
    const TLoadPaths saved{vorn2a.toStdString(), quarn.toStdString()};
    std::string error;
    QVERIFY2(ini.Save(saved, &error), error.c_str());
    // UTF-8 as it stands, not escaped.
    const QByteArray bytes = ReadAll(tmp.filePath("Vorn2Load.ini"));
    // Splitting at LF checks for the exact line, not a substring of it.
    QVERIFY2(bytes.split('\n').contains(vorn2aLine.toUtf8()), bytes.constData());
    TLoadPaths loaded;
    QCOMPARE(ini.Load({"/default", "/default"}, loaded, &error), TLoadIni::LoadResult::Loaded);
    QCOMPARE(QString::fromStdString(loaded.Vorn2aPath), vorn2a);
    QCOMPARE(QString::fromStdString(loaded.QuarnPath), quarn);
  }

  void missingFileGetsTheDefaultsAtOnce() {
    QTemporaryDir tmp;
    TLoadIni ini(tmp.path().toStdString());
    const TLoadPaths defaults{"/opt/vorn/Vorn2a", "quarn"};
    TLoadPaths paths{"stale", "stale"};
    QCOMPARE(ini.Load(defaults, paths), TLoadIni::LoadResult::Created);
    QVERIFY(paths == defaults);
    QCOMPARE(ReadAll(tmp.filePath("Vorn2Load.ini")),
             QByteArray("[Dir]\nVorn2a=/opt/vorn/Vorn2a\nQuarn=quarn\n"));
    // Only the file: no temporary left beside it.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Vorn2Load.ini"});
  }

  void failuresKeepTheDefaultsAndName_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reason");
    // The reason is compared verbatim with the error text that Load filled in.
    QTest::newRow("folder missing")
        << "nofolder" << int(TLoadIni::LoadResult::CreateFailed) << "нет такого файла или каталога";
    QTest::newRow("a folder under the name")
        << "folder" << int(TLoadIni::LoadResult::ReadFailed) << "Is a directory";
    QTest::newRow("oversized") << "big" << int(TLoadIni::LoadResult::ReadFailed)
                               << "File too large";
  }
  void failuresKeepTheDefaultsAndName() {
    QFETCH(QString, setup);
    QFETCH(int, result);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    QString dir = tmp.path();
    if (setup == "nofolder") dir += "/gone";
    if (setup == "folder") QVERIFY(QDir(dir).mkdir("Vorn2Load.ini"));
    // One short Dir line plus kMaxSize bytes puts the file over the limit, so Load refuses it
    // before reading.
    if (setup == "big") {
      QVERIFY(WriteAll(dir + "/Vorn2Load.ini",
                       "[Dir]\nVorn2a=/x\n" + QByteArray(int(TLoadIni::kMaxSize), ';')));
    }
    TLoadIni ini(dir.toStdString());
    const TLoadPaths defaults{"/d/Vorn2a", "quarn"};
    TLoadPaths paths;
    std::string error;
    QCOMPARE(int(ini.Load(defaults, paths, &error)), result);
    QVERIFY(paths == defaults);
    QCOMPARE(QString::fromStdString(error), reason);
  }

  void unstorablePathLeavesTheFile() {
    QTemporaryDir tmp;
    TLoadIni ini(tmp.path().toStdString());
    QVERIFY(ini.Save({"/v", "/q"}));
    const QByteArray before = ReadAll(tmp.filePath("Vorn2Load.ini"));
    std::string error;
    // A line break would put a second [Dir] header into the file; Save refuses and the bytes stay
    // as they were.
    QVERIFY(!ini.Save({"/v\n[Dir]", "/q"}, &error));
    QVERIFY(!error.empty());
    QCOMPARE(ReadAll(tmp.filePath("Vorn2Load.ini")), before);
  }
};

// Only a QCoreApplication is created, since these tests show no widgets.
QTEST_GUILESS_MAIN(TLoadIniTest)
#include "TLoadIni_qtest.moc"
