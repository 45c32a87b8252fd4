// Tables we write, read back by an independent reader (Debian's dbfread).
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "common/dbf/DbfTable.h"
#include "testing/DbfTestSupport.h"

namespace vorn {
namespace {

using dbftest::ReadBytes;
using dbftest::TempDir;
using dbftest::WriteBytes;

// The interop tests run this interpreter, and they need the dbfread module to be importable from
// it.
const char* const kPython = "/usr/bin/python3";

// The script prints the encoding dbfread detected, then each field as name:type:length:decimals,
// then the live rows one per line with values joined by '|'. Blanks print as None, dates in ISO
// form and floats through repr, so every digit shows. It ends with the count of rows dbfread keeps
// apart as deleted.
const char* const kReader = R"(import sys
import dbfread
t = dbfread.DBF(sys.argv[1], load=True)
def show(v):
    if v is None:
        return 'None'
    if hasattr(v, 'isoformat'):
        return v.isoformat()
    return repr(v) if isinstance(v, float) else str(v)
print('ENCODING ' + t.encoding)
print('FIELDS ' + ' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))
for r in t.records:
    print('|'.join(show(v) for v in r.values()))
print('DELETED %d' % len(t.deleted))
)";

// Runs the command through the shell and returns all it printed; a nonzero exit status is added as
// "EXIT n", so a comparison with the expected text fails and shows the status.
std::string RunCommand(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  if (rc != 0) out += "\nEXIT " + std::to_string(rc);
  return out;
}

class DbfInteropTest : public testing::Test {
 protected:
  void SetUp() override {
    // A successful import prints nothing, so any output means dbfread is missing and the test is
    // skipped, not failed.
    if (RunCommand(std::string(kPython) + " -c 'import dbfread' 2>&1") != "") {
      GTEST_SKIP() << kPython << " has no dbfread (Debian package python3-dbfread)";
    }
    WriteBytes(dir.File("reader.py"), kReader);
  }
  std::string ReadWithPython(const std::string& table) {
    // The table path is single-quoted for the shell; stderr is merged, so a Python traceback shows
    // up in the mismatch.
    return RunCommand(std::string(kPython) + " " + dir.File("reader.py") + " '" + table + "' 2>&1");
  }
  TempDir dir;
};

// Writes six fields of mixed types, with Cyrillic text, a blank number, an empty date and one
// deleted row, and checks what the other reader sees.
TEST_F(DbfInteropTest, TextDatesNumbersAndDeletedRows) {
  std::string path = dir.File("V12345h.dbf");
  ASSERT_TRUE(DbfTable::Create(
      path, {DbfField::Char("SERIAL", 16), DbfField::DateField("DT"), DbfField::Num("H", 2),
             DbfField::Num("P", 12, 5), DbfField::Num("T", 4), DbfField::Char("OWNER", 18)}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  struct {
    const char* serial;
    DbfDate dt;
    int h;
    double p;
    const char* t;  // text form, "" for blank
    const char* owner;
  } rows[] = {
      {"12345", {2009, 3, 7}, 5, 0.512, "-12", "ООО \"Ёлка\", цех №2"},
      {"12345", {2009, 3, 7}, 6, 1234.56789, "", "Газпром"},
      {"12345", {}, 0, -0.0001, "7", ""},
      {"deleted", {2000, 1, 1}, 1, 1, "1", "x"},
  };
  for (const auto& r : rows) {
    DbfRecord rec = t.NewRecord();
    ASSERT_TRUE(rec.SetText("SERIAL", r.serial));
    ASSERT_TRUE(rec.SetDate("DT", r.dt));
    ASSERT_TRUE(rec.SetNumber("H", r.h));
    ASSERT_TRUE(rec.SetNumber("P", r.p));
    // An empty text form leaves T unset, so the field stays blank and the reader shows None.
    if (*r.t) {
      ASSERT_TRUE(rec.SetNumberText("T", r.t));
    }
    ASSERT_TRUE(rec.SetText("OWNER", r.owner));
    ASSERT_TRUE(t.Append(rec));
  }
  // Row numbers start at 0, so this deletes the fourth row, "deleted"; the reader counts it only
  // under DELETED.
  ASSERT_TRUE(t.SetDeleted(3, true));
  t.Close();

  // The expected text shows the cp1251 header mark, exact field widths, 1234.56789 fitting 12 wide
  // with 5 decimals, -0.0001 kept in 5 decimals, and Cyrillic and quoted text read back unchanged.
  EXPECT_EQ(ReadWithPython(path),
            "ENCODING cp1251\n"
            "FIELDS SERIAL:C:16:0 DT:D:8:0 H:N:2:0 P:N:12:5 T:N:4:0 OWNER:C:18:0\n"
            "12345|2009-03-07|5|0.512|-12|ООО \"Ёлка\", цех №2\n"
            "12345|2009-03-07|6|1234.56789|None|Газпром\n"
            "12345|None|0|-0.0001|7|\n"
            "DELETED 1\n");
}

TEST_F(DbfInteropTest, UpsertedAndPackedTableReadsAsOneRowPerKey) {
  std::string path = dir.File("V12345d.dbf");
  ASSERT_TRUE(DbfTable::Create(
      path, {DbfField::DateField("DT"), DbfField::Num("H", 2), DbfField::Num("VC", 16, 6)}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  // The second pass hits the same DT/H keys as the first, so Upsert must replace those rows
  // instead of adding new ones.
  for (int pass = 1; pass <= 2; ++pass) {
    for (int h = 0; h < 3; ++h) {
      DbfRecord r = t.NewRecord();
      ASSERT_TRUE(r.SetDate("DT", {2010, 1, 31}));
      ASSERT_TRUE(r.SetNumber("H", h));
      // For example, pass 2 with h = 2 gives 2*100 + 2 + 0.25 = 202.25, the value expected for H
      // 2.
      ASSERT_TRUE(r.SetNumber("VC", pass * 100 + h + 0.25));
      ASSERT_TRUE(t.Upsert(r, {"DT", "H"}));
    }
  }
  ASSERT_TRUE(t.DeleteWhere(DbfQuery().WhereEq("H", DbfValue::Number(1))));
  std::string expected =
      "ENCODING cp1251\n"
      "FIELDS DT:D:8:0 H:N:2:0 VC:N:16:6\n"
      "2010-01-31|0|200.25\n"
      "2010-01-31|2|202.25\n";
  // DELETED 1 before Pack is only the H=1 row, so the second pass left no deleted copies behind.
  EXPECT_EQ(ReadWithPython(path), expected + "DELETED 1\n");
  ASSERT_TRUE(t.Pack());
  t.Close();
  EXPECT_EQ(ReadWithPython(path), expected + "DELETED 0\n");
}

TEST_F(DbfInteropTest, DamagedRowMendedByUpsertReadsTheSameElsewhere) {
  // Tries a letter and a NUL as the bad flag; std::size gives 2 because the array is sized by its
  // initializer.
  const char flags[] = {'X', '\0'};
  for (size_t i = 0; i < std::size(flags); ++i) {
    SCOPED_TRACE(static_cast<int>(flags[i]));
    std::string path = dir.File("V1234" + std::to_string(i) + "d.dbf");
    ASSERT_TRUE(DbfTable::Create(path, {DbfField::Num("H", 2), DbfField::Num("VC", 8, 2)}));
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    for (int h = 0; h < 3; ++h) {
      DbfRecord r = t.NewRecord();
      ASSERT_TRUE(r.SetNumber("H", h));
      ASSERT_TRUE(r.SetNumber("VC", h + 0.5));
      ASSERT_TRUE(t.Append(r));
    }
    t.Close();
    std::string bytes = ReadBytes(path);
    // 32 header bytes, 32 per field descriptor for 2 fields, and 1 terminator give 97; a row is 1
    // flag byte + 2 + 8 = 11. So headerLen + recLen is the flag byte of row 1, the H=1 row.
    const size_t headerLen = 32 + 32 * 2 + 1, recLen = 11;
    bytes[headerLen + recLen] = flags[i];
    WriteBytes(path, bytes);
    const std::string fields = "ENCODING cp1251\nFIELDS H:N:2:0 VC:N:8:2\n";
    // Both readers leave the damaged row out, which is the engine's reading too.
    EXPECT_EQ(ReadWithPython(path), fields + "0|0.5\n2|2.5\nDELETED 0\n")
        << "dbfread leaves the damaged row out as well";

    ASSERT_TRUE(t.Open(path));
    DbfRecord r = t.NewRecord();
    ASSERT_TRUE(r.SetNumber("H", 1));
    ASSERT_TRUE(r.SetNumber("VC", 9.25));
    // The damaged row is not in the key index, so Upsert adds H=1 at the end, and the damaged flag
    // becomes '*'. That is why the reader now counts one deleted row.
    ASSERT_TRUE(t.Upsert(r, {"H"}));
    EXPECT_EQ(ReadWithPython(path), fields + "0|0.5\n2|2.5\n1|9.25\nDELETED 1\n");
    // Pack drops the now-deleted damaged row, and the other reader sees the same three rows with
    // none deleted.
    ASSERT_TRUE(t.Pack());
    t.Close();
    EXPECT_EQ(ReadWithPython(path), fields + "0|0.5\n2|2.5\n1|9.25\nDELETED 0\n");
  }
}

}  // namespace
}  // namespace vorn
