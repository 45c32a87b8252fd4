/*
 * Exercises DbfTable on real files in a fresh temporary directory per test. Tables made by Create
 * are checked byte for byte, RawTable builds files as other tools or damage would leave them, and
 * PutFlag patches one row's flag byte in place. The tests cover foreign headers and code pages,
 * the repairs an open for writing makes and a read-only open does not, writes refused for mode or
 * layout, upsert and the key index it keeps, damaged rows, and query filters, orders and limits.
 */
#include "common/dbf/DbfTable.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>

#include "common/dbf/DbfCsv.h"
#include "testing/DbfTestSupport.h"

namespace vorn {
namespace {

using dbftest::RawField;
using dbftest::RawTable;
using dbftest::ReadBytes;
using dbftest::TempDir;
using dbftest::WriteBytes;

// Columns like an hourly gas archive.
std::vector<DbfField> HourlyFields() {
  // Six fields; the record is 1 flag byte + 16 + 8 + 2 + 12 + 4 + 16 = 59 bytes, the size
  // kHourlyRecord assumes.
  return {DbfField::Char("SERIAL", 16), DbfField::DateField("DT"), DbfField::Num("H", 2),
          DbfField::Num("P", 12, 5),    DbfField::Num("T", 4),     DbfField::Num("VC", 16, 6)};
}

DbfRecord HourRow(const DbfTable& t, DbfDate day, int hour, double p) {
  DbfRecord r = t.NewRecord();
  EXPECT_TRUE(r.SetText("SERIAL", "12345"));
  EXPECT_TRUE(r.SetDate("DT", day));
  EXPECT_TRUE(r.SetNumber("H", hour));
  EXPECT_TRUE(r.SetNumber("P", p));
  EXPECT_TRUE(r.SetNumber("T", 20));
  EXPECT_TRUE(r.SetNumber("VC", p * 100));
  return r;
}

class DbfTableTest : public testing::Test {
 protected:
  TempDir dir;

  // Rows go day by day, hours 0 to hours - 1, with P = day + hour / 100; the row number is (day -
  // 1) * hours + hour, so day 1, hour 2 is row 2 with P 1.02.
  std::string MakeHourly(const std::string& name, int days, int hours) {
    std::string path = dir.File(name);
    EXPECT_TRUE(DbfTable::Create(path, HourlyFields()));
    DbfTable t;
    EXPECT_TRUE(t.Open(path));
    for (int d = 1; d <= days; ++d) {
      for (int h = 0; h < hours; ++h)
        EXPECT_TRUE(t.Append(HourRow(t, {2009, 3, d}, h, d + h / 100.0)));
    }
    return path;
  }

  // Overwrites the deletion flag byte of a row of an hourly table.
  static void PutFlag(const std::string& path, uint32_t recNo, char flag) {
    std::string bytes = ReadBytes(path);
    // Row recNo's flag byte sits past the header and recNo whole records: row 1's is at 225 + 59 =
    // 284.
    bytes[kHourlyHeader + recNo * kHourlyRecord] = flag;
    WriteBytes(path, bytes);
  }
  static char FlagOf(const std::string& path, uint32_t recNo) {
    return ReadBytes(path)[kHourlyHeader + recNo * kHourlyRecord];
  }
  static std::vector<double> Hours(const std::vector<DbfRecord>& rows) {
    std::vector<double> h;
    for (const DbfRecord& r : rows) h.push_back(r.GetNumber("H").value_or(-1));
    return h;
  }
  // 225 = the 32-byte header + one 32-byte descriptor for each of the six fields + the 0x0D
  // terminator; 59 is the hourly record length.
  static constexpr size_t kHourlyHeader = 32 + 32 * 6 + 1, kHourlyRecord = 59;
};

TEST_F(DbfTableTest, CreatedTableHasDbase3LayoutAndReadsBack) {
  std::string path = dir.File("V1231h.dbf");
  ASSERT_TRUE(DbfTable::Create(path, HourlyFields()));
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    DbfRecord r = HourRow(t, {2009, 3, 7}, 5, 0.512);
    ASSERT_TRUE(r.SetText("SERIAL", "Ворн №1"));
    // Starts at 99 so that the check shows Append wrote the number.
    uint32_t recNo = 99;
    ASSERT_TRUE(t.Append(r, &recNo));
    EXPECT_EQ(recNo, 0u);
    ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 7}, 6, 0.498)));
  }
  std::string bytes = ReadBytes(path);
  const size_t headerLen = 32 + 32 * 6 + 1, recLen = 1 + 16 + 8 + 2 + 12 + 4 + 16;
  // 225 + 2 * 59 + 1 = 344 bytes: header, two records and the end marker 0x1A.
  ASSERT_EQ(bytes.size(), headerLen + 2 * recLen + 1);
  EXPECT_EQ(uint8_t(bytes[0]), 0x03);
  EXPECT_EQ(uint8_t(bytes[4]), 2);  // count
  // Header and record lengths are little-endian 16-bit values at bytes 8 and 10.
  EXPECT_EQ(uint8_t(bytes[8]) | uint8_t(bytes[9]) << 8, int(headerLen));
  EXPECT_EQ(uint8_t(bytes[10]) | uint8_t(bytes[11]) << 8, int(recLen));
  EXPECT_EQ(uint8_t(bytes[29]), 0xC9);
  // A field name takes 11 bytes, padded with NUL.
  EXPECT_EQ(bytes.substr(32, 11), std::string("SERIAL\0\0\0\0\0", 11));
  EXPECT_EQ(bytes[headerLen - 1], '\x0D');
  EXPECT_EQ(bytes.back(), '\x1A');
  // Flag blank, text in the table's code page padded to 16, the date as YYYYMMDD, numbers
  // right-aligned with their fixed decimals.
  EXPECT_EQ(bytes.substr(headerLen, recLen),
            " \xC2\xEE\xF0\xED \xB9"
            "1         20090307 5     0.51200  20       51.200000");

  DbfTable t;
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  EXPECT_TRUE(t.Warnings().empty());
  ASSERT_EQ(t.RecordCount(), 2u);
  DbfRecord r;
  ASSERT_TRUE(t.Read(0, r));
  EXPECT_EQ(r.GetText("SERIAL"), "Ворн №1");
  EXPECT_EQ(r.GetDate("DT"), (DbfDate{2009, 3, 7}));
  EXPECT_EQ(r.GetNumber("H"), 5.0);
  EXPECT_EQ(r.GetNumber("P"), 0.512);
  ASSERT_TRUE(t.Read(1, r));
  EXPECT_EQ(r.GetNumber("P"), 0.498);
  // There are two rows, so row 2 is out of range.
  EXPECT_EQ(t.Read(2, r).code, DbfError::BadRecord);
}

TEST_F(DbfTableTest, CreateRefusesAnExistingFileWhateverItsCase) {
  std::string path = MakeHourly("V1h.dbf", 1, 2);
  std::string before = ReadBytes(path);
  // The second name differs only in case and is refused as well; the file's bytes stay as they
  // were.
  for (const char* name : {"V1h.dbf", "v1H.DBF"}) {
    DbfStatus st = DbfTable::Create(dir.File(name), {DbfField::Char("A", 1)});
    EXPECT_EQ(st.code, DbfError::AlreadyExists) << name;
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(DbfTableTest, CreateRefusesBadSchemas) {
  struct {
    const char* what;
    std::vector<DbfField> fields;
  } cases[] = {
      {"no fields", {}},
      {"name of 11", {DbfField::Char("ABCDEFGHIJK", 2)}},
      {"name starts with a digit", {DbfField::Char("1X", 2)}},
      {"name with a blank", {DbfField::Char("A B", 2)}},
      {"same name twice", {DbfField::Num("P", 4), DbfField::Num("p", 4)}},
      {"text width 0", {DbfField::Char("A", 0)}},
      {"text width 255", {DbfField::Char("A", 255)}},
      {"number width 21", {DbfField::Num("A", 21)}},
      {"decimals do not fit", {DbfField::Num("A", 5, 4)}},
      {"date of width 10", {DbfField{"D", DbfType::Date, 10, 0, 0}}},
      {"float for a new table", {DbfField{"F", DbfType::Float, 10, 2, 0}}},
  };
  // Each bad schema fails with BadSchema and leaves no file, which is why one path serves every
  // case; the Float case shows Create refusing a type that Open reads in a dBase IV file.
  for (const auto& c : cases) {
    std::string path = dir.File("bad.dbf");
    DbfStatus st = DbfTable::Create(path, c.fields);
    EXPECT_EQ(st.code, DbfError::BadSchema) << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
  }
}

TEST_F(DbfTableTest, OpenFindsFilesWithoutRegardToCase) {
  std::filesystem::create_directory(dir.File("V2_12345"));
  std::string path = MakeHourly("V2_12345/V123451H.DBF", 1, 3);
  DbfTable t;
  // Directory and file are matched without case, and Path() gives the names as stored.
  ASSERT_TRUE(t.Open(dir.File("v2_12345/v123451h.dbf")));
  EXPECT_EQ(t.Path(), path);
  EXPECT_EQ(t.RecordCount(), 3u);
  // With no match, FindPathNoCase returns the path it was given.
  EXPECT_EQ(FindPathNoCase(dir.File("V2_12345/none.dbf")), dir.File("V2_12345/none.dbf"));

  // A failed Open leaves the table closed, though it held a file before.
  EXPECT_EQ(t.Open(dir.File("missing.dbf")).code, DbfError::NotFound);
  EXPECT_FALSE(t.IsOpen());
}

TEST_F(DbfTableTest, CorruptHeadersAreRefusedWithoutTouchingTheFile) {
  auto good = [] {
    RawTable t;
    t.fields = {{"NAME", 'C', 5, 0}, {"N", 'N', 4, 1}};
    t.rows = {" abcde 1.5"};
    return t;
  };
  // Seeded, so the noise is the same on each run; its first byte is set to 0x03 so that the
  // version passes and later checks must catch the rest.
  std::mt19937 rng(7);
  std::string noise(1000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  noise[0] = 0x03;

  struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shorter than a header", std::string(10, '\x03')},
      {"unknown version",
       [&] {
         RawTable t = good();
         t.version = 0x00;
         return t.Build();
       }()},
      {"record length not the sum of widths",
       [&] {
         RawTable t = good();
         // The good record is 1 + 5 + 4 = 10 bytes, so 12 misstates it.
         t.recordLength = 12;
         return t.Build();
       }()},
      {"unknown field type",
       [&] {
         RawTable t = good();
         t.fields[1].type = 'X';
         return t.Build();
       }()},
      {"zero width",
       [&] {
         RawTable t = good();
         // Record length 5 = 1 + 0 + 4 matches the widths, so only the zero width is at fault.
         t.fields[0].width = 0;
         t.recordLength = 5;
         return t.Build();
       }()},
      {"empty field name",
       [&] {
         RawTable t = good();
         t.fields[0].name = "";
         return t.Build();
       }()},
      {"date of width 6",
       [&] {
         RawTable t = good();
         // 1 + 5 + 6 = 12 matches, so only the date width is wrong.
         t.fields[1] = {"D", 'D', 6, 0};
         t.recordLength = 12;
         return t.Build();
       }()},
      {"header length past the end",
       [&] {
         std::string b = good().Build();
         // Header length 0x7FFF, far past the file's end.
         b[8] = '\xFF';
         b[9] = '\x7F';
         return b;
       }()},
      {"descriptor cut by header length",
       [&] {
         std::string b = good().Build();
         // 80 bytes end inside the second descriptor, which runs from byte 64 to 96.
         b[8] = 80;
         b[9] = 0;
         return b;
       }()},
      {"no descriptors",
       [&] {
         std::string b = good().Build();
         // The terminator right after the 32-byte header: no field at all.
         b[32] = 0x0D;
         return b;
       }()},
      {"encrypted",
       [&] {
         std::string b = good().Build();
         // Byte 15 is the header's encryption flag.
         b[15] = 1;
         return b;
       }()},
      {"random bytes", noise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.File("corrupt.dbf");
    WriteBytes(path, c.bytes);
    DbfTable t;
    // Opened for writing, yet a refused file must not be repaired or written.
    DbfStatus st = t.Open(path, DbfOpenMode::ReadWrite);
    EXPECT_EQ(st.code, DbfError::BadHeader);
    // The message names the file.
    EXPECT_NE(st.text.find("corrupt.dbf"), std::string::npos) << st.text;
    EXPECT_FALSE(t.IsOpen());
    EXPECT_EQ(ReadBytes(path), c.bytes);
  }
  // The unmodified table opens: the cases above fail for their own fault.
  WriteBytes(dir.File("good.dbf"), good().Build());
  DbfTable t;
  ASSERT_TRUE(t.Open(dir.File("good.dbf")));
  EXPECT_EQ(t.RecordCount(), 1u);
}

TEST_F(DbfTableTest, TornAppendIsCutOnOpenForWriting) {
  std::string path = MakeHourly("torn.dbf", 1, 3);
  std::string whole = ReadBytes(path);
  whole.pop_back();  // end marker
  // A crash in the middle of the fourth record: half its bytes, no marker.
  std::string torn = whole + std::string(" 12345           20090307 3", 27);
  WriteBytes(path, torn);
  {
    DbfTable ro;
    ASSERT_TRUE(ro.Open(path, DbfOpenMode::ReadOnly));
    // 27 of 59 bytes do not make a row, so three rows are counted and one warning tells of the
    // torn tail.
    EXPECT_EQ(ro.RecordCount(), 3u);
    ASSERT_EQ(ro.Warnings().size(), 1u);
    EXPECT_EQ(ReadBytes(path), torn) << "reading repairs nothing";
  }
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(t.RecordCount(), 3u);
  EXPECT_EQ(t.Warnings().size(), 1u);
  // Opened for writing, the tail is cut and the end marker put back.
  EXPECT_EQ(ReadBytes(path), whole + "\x1A");
  ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 1}, 3, 7.25)));
  t.Close();
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  // The repaired file opens without warnings, with the new row at number 3.
  EXPECT_TRUE(t.Warnings().empty());
  ASSERT_EQ(t.RecordCount(), 4u);
  DbfRecord r;
  ASSERT_TRUE(t.Read(3, r));
  EXPECT_EQ(r.GetNumber("P"), 7.25);
}

// Whatever follows the last whole record and its end marker is never data:
// a table opened for writing ends at its marker again.
TEST_F(DbfTableTest, BytesAfterTheEndMarkerGoAtTheNextWrite) {
  // Junk, extra end markers and bytes that look like the start of a row all count as past the end.
  const std::string tails[] = {std::string("\x1A") + "junk!", "\x1A\x1A\x1A",
                               std::string("\x1A") + " 12345           2009"};
  for (const std::string& tail : tails) {
    std::string path = MakeHourly("tail.dbf", 1, 2);
    std::string whole = ReadBytes(path);
    whole.pop_back();  // end marker
    WriteBytes(path, whole + tail);
    {
      DbfTable ro;
      ASSERT_TRUE(ro.Open(path, DbfOpenMode::ReadOnly));
      EXPECT_EQ(ro.RecordCount(), 2u);
      EXPECT_EQ(ReadBytes(path), whole + tail) << "reading repairs nothing";
    }
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    EXPECT_EQ(t.RecordCount(), 2u);
    // Everything past the marker is gone once the file is opened for writing.
    EXPECT_EQ(ReadBytes(path), whole + "\x1A");
    t.Close();
    std::filesystem::remove(path);
  }
}

TEST_F(DbfTableTest, HeaderClaimingMoreRowsReadsTheWholeOnes) {
  RawTable raw;
  // Width 3, so each row string is the flag plus three characters.
  raw.fields = {{"N", 'N', 3, 0}};
  raw.rows = {"   1", "   2"};
  // The header claims five rows where two are stored.
  raw.countInHeader = 5;
  std::string path = dir.File("lies.dbf");
  WriteBytes(path, raw.Build());
  {
    DbfTable t;
    ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
    EXPECT_EQ(t.RecordCount(), 2u);
    ASSERT_EQ(t.Warnings().size(), 1u);
    // The warning quotes the claimed count.
    EXPECT_NE(t.Warnings()[0].find("5"), std::string::npos) << t.Warnings()[0];
    std::vector<DbfRecord> rows;
    ASSERT_TRUE(t.Select(DbfQuery(), rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].GetNumber("N"), 2.0);
  }
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  EXPECT_EQ(uint8_t(ReadBytes(path)[4]), 2) << "opened for writing, the count is set right";
}

TEST_F(DbfTableTest, RowsWrittenBeforeTheCountAreTakenIn) {
  RawTable raw;
  raw.fields = {{"N", 'N', 3, 0}};
  raw.rows = {"   1", "   2", "   3"};
  raw.countInHeader = 2;  // the writer stopped before its header update
  std::string path = dir.File("late.dbf");
  WriteBytes(path, raw.Build());
  DbfTable t;
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  EXPECT_EQ(t.RecordCount(), 3u);
  EXPECT_EQ(t.Warnings().size(), 1u);

  // Bytes after the end marker are another tool's padding, not rows.
  raw.countInHeader = -1;
  raw.rows = {"   1"};
  // Eight bytes after the marker, two rows' worth, are left out of the count.
  WriteBytes(path, raw.Build() + "   7   8");
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  EXPECT_EQ(t.RecordCount(), 1u);
  EXPECT_TRUE(t.Warnings().empty());
}

TEST_F(DbfTableTest, Dbase4FileWithMemoFloatAndLogicalIn866) {
  RawTable raw;
  raw.version = 0x8B;  // dBase IV with memo
  // The driver byte alone selects code page 866 here.
  raw.driver = 0x65;
  raw.mdxFlag = 1;
  raw.fields = {{"NAME", 'C', 6, 0, 1},
                {"AMOUNT", 'F', 10, 3},
                {"OK", 'L', 1, 0},
                {"NOTE", 'M', 10, 0},
                {"DT", 'D', 8, 0}};
  // NAME is stored in code page 866; the second row is flagged '*', and the third has the logical
  // '?' and a blank date.
  raw.rows = {std::string(" \x88\xA2\xA0\xAD  ") + "    12.500" + "T" + "         1" + "20081231",
              std::string("*\x8F\xA5\xE2\xE0  ") + "     1.000" + "F" + "          " + "20090101",
              std::string(" ABC   ") + "    -0.250" + "?" + "          " + "        "};
  // No end marker after the rows; all three are still counted.
  raw.endMarker = false;
  std::string path = dir.File("iv.dbf");
  WriteBytes(path, raw.Build());
  DbfTable t;
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly)) << t.Open(path, DbfOpenMode::ReadOnly).text;
  EXPECT_EQ(t.CodePage(), DbfCodePage::Cp866);
  ASSERT_EQ(t.Fields().size(), 5u);
  EXPECT_EQ(t.Fields()[1].type, DbfType::Float);
  EXPECT_EQ(t.Fields()[3].type, DbfType::Memo);
  EXPECT_EQ(t.RecordCount(), 3u);
  std::vector<DbfRecord> rows;
  ASSERT_TRUE(t.Select(DbfQuery(), rows));
  ASSERT_EQ(rows.size(), 2u) << "the deleted row is skipped";
  EXPECT_EQ(rows[0].GetText("NAME"), "Иван");
  EXPECT_EQ(rows[0].GetNumber("AMOUNT"), 12.5);
  EXPECT_EQ(rows[0].GetLogical("OK"), true);
  EXPECT_EQ(rows[0].GetText("NOTE"), "1");
  EXPECT_EQ(rows[0].GetDate("DT"), (DbfDate{2008, 12, 31}));
  // The second row out is record 2: the deleted record 1 is skipped and record numbers are kept.
  EXPECT_EQ(rows[1].RecNo(), 2);
  EXPECT_EQ(rows[1].GetNumber("AMOUNT"), -0.25);
  EXPECT_EQ(rows[1].GetLogical("OK"), std::nullopt);
  EXPECT_EQ(rows[1].GetDate("DT"), std::nullopt);
  DbfRecord deleted;
  // Read still returns a deleted row, with its flag.
  ASSERT_TRUE(t.Read(1, deleted));
  EXPECT_TRUE(deleted.IsDeleted());
  EXPECT_EQ(deleted.GetText("NAME"), "Петр");
}

TEST_F(DbfTableTest, VisualFoxProHeaderWithBackLink) {
  RawTable raw;
  raw.version = 0x30;
  raw.fields = {{"NAME", 'C', 4, 0}};
  raw.rows = {" \xC4\xE0\xED\xE0"};
  // 263 bytes after the descriptors lengthen the header; Open must find the records past them.
  raw.extraHeaderBytes = 263;
  std::string path = dir.File("vfp.dbf");
  WriteBytes(path, raw.Build());
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  DbfRecord r;
  ASSERT_TRUE(t.Read(0, r));
  EXPECT_EQ(r.GetText(0), "Дана");
  // Appending keeps the longer header intact.
  DbfRecord n = t.NewRecord();
  ASSERT_TRUE(n.SetText(0, "Ия"));
  ASSERT_TRUE(t.Append(n));
  t.Close();
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  ASSERT_TRUE(t.Read(1, r));
  EXPECT_EQ(r.GetText(0), "Ия");
}

TEST_F(DbfTableTest, CodePageFromCpgFileOrDriverByte) {
  RawTable raw;
  raw.fields = {{"NAME", 'C', 2, 0}};
  raw.rows = {" \x80\x81"};
  struct {
    uint8_t driver;
    const char* cpg;  // nullptr: no .cpg file
    const char* text;
  } cases[] = {
      {0x00, nullptr, "\u0402\u0403"},  // neither says: 1251
      {0x26, nullptr, "АБ"},            // 866 by driver
      {0x01, nullptr, "Çü"},            // 437 by driver
      {0x00, "866", "АБ"},              // the .cpg decides
      {0xC9, "CP866", "АБ"},            // ... over the driver byte
      {0x65, "UTF-8", "АБ"},            // an unknown .cpg leaves the driver byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.driver) << " " << (c.cpg ? c.cpg : "-"));
    raw.driver = c.driver;
    std::string path = dir.File("cp.dbf");
    WriteBytes(path, raw.Build());
    // The .cpg sits beside the table in upper case, so it is found without regard to case; it is
    // removed first so that no case inherits the previous one's file.
    std::filesystem::remove(dir.File("CP.CPG"));
    if (c.cpg) WriteBytes(dir.File("CP.CPG"), c.cpg);
    DbfTable t;
    ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
    DbfRecord r;
    ASSERT_TRUE(t.Read(0, r));
    EXPECT_EQ(r.GetText(0), c.text);
  }
}

TEST_F(DbfTableTest, OtherToolsNumberTexts) {
  RawTable raw;
  raw.fields = {{"V", 'N', 7, 2}};
  // Width 7 plus the flag: a plain number, an integer, blanks, overflow stars, an exponent and a
  // number split by a blank.
  raw.rows = {"   12.50", "      -3", "        ", " *******", "   1.5e3", " 12 34  "};
  std::string path = dir.File("num.dbf");
  WriteBytes(path, raw.Build());
  DbfTable t;
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  // Blanks, stars and split text read as no value; the exponent form is accepted.
  const std::optional<double> expected[] = {12.5,         -3.0,   std::nullopt,
                                            std::nullopt, 1500.0, std::nullopt};
  for (uint32_t i = 0; i < 6; ++i) {
    DbfRecord r;
    ASSERT_TRUE(t.Read(i, r));
    EXPECT_EQ(r.GetNumber(0), expected[i]) << i;
  }
}

TEST_F(DbfTableTest, DeletedRowsAndPack) {
  std::string path = MakeHourly("pack.dbf", 1, 5);
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  // Rows 1, 3 and 4 are deleted and 4 undeleted, leaving 0, 2 and 4 live: Count says 3 while
  // RecordCount still counts all 5.
  ASSERT_TRUE(t.SetDeleted(1, true));
  ASSERT_TRUE(t.SetDeleted(3, true));
  ASSERT_TRUE(t.SetDeleted(4, true));
  ASSERT_TRUE(t.SetDeleted(4, false));
  size_t n = 0;
  ASSERT_TRUE(t.Count(DbfQuery(), n));
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(t.RecordCount(), 5u);
  // Five rows, so 5 is past the end.
  EXPECT_EQ(t.SetDeleted(5, true).code, DbfError::BadRecord);
  std::vector<int64_t> visited;
  ASSERT_TRUE(t.ForEachRow([&](const DbfRecord& r) {
    visited.push_back(r.RecNo());
    // Returns false after the second row, which ends the walk.
    return visited.size() < 2;
  }));
  EXPECT_EQ(visited, (std::vector<int64_t>{0, 2})) << "deleted rows skipped, stops when asked";

  // Pack keeps rows 0, 2 and 4, renumbered 0, 1 and 2.
  ASSERT_TRUE(t.Pack());
  EXPECT_EQ(t.RecordCount(), 3u);
  std::vector<DbfRecord> rows;
  ASSERT_TRUE(t.Select(DbfQuery(), rows));
  ASSERT_EQ(rows.size(), 3u);
  const double hours[] = {0, 2, 4};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].RecNo(), static_cast<int64_t>(i));
    EXPECT_EQ(rows[i].GetNumber("H"), hours[i]);
  }
  // Writing goes on in the packed file.
  ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 2}, 0, 1)));
  t.Close();
  std::string bytes = ReadBytes(path);
  const size_t headerLen = 32 + 32 * 6 + 1, recLen = 59;
  // 225 + 4 * 59 + 1 = 462 bytes after the append, with every flag blank.
  EXPECT_EQ(bytes.size(), headerLen + 4 * recLen + 1);
  EXPECT_EQ(uint8_t(bytes[4]), 4);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(bytes[headerLen + i * recLen], ' ');
  // The directory holds only pack.dbf.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";
}

TEST_F(DbfTableTest, ReadOnlyTableRefusesEveryWrite) {
  std::string path = MakeHourly("ro.dbf", 1, 2);
  std::string before = ReadBytes(path);
  DbfTable t;
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  DbfRecord r = HourRow(t, {2009, 3, 1}, 0, 9);
  // Each write is refused with ReadOnly, upsert and delete by query included, and the bytes stay
  // as they were.
  EXPECT_EQ(t.Append(r).code, DbfError::ReadOnly);
  EXPECT_EQ(t.Update(0, r).code, DbfError::ReadOnly);
  EXPECT_EQ(t.SetDeleted(0, true).code, DbfError::ReadOnly);
  EXPECT_EQ(t.Upsert(r, {"DT", "H"}).code, DbfError::ReadOnly);
  EXPECT_EQ(t.DeleteWhere(DbfQuery()).code, DbfError::ReadOnly);
  EXPECT_EQ(t.Pack().code, DbfError::ReadOnly);
  EXPECT_EQ(ReadBytes(path), before);

  // A table never opened answers NotOpen.
  DbfTable closed;
  EXPECT_EQ(closed.Append(r).code, DbfError::NotOpen);
  std::vector<DbfRecord> rows;
  EXPECT_EQ(closed.Select(DbfQuery(), rows).code, DbfError::NotOpen);
}

TEST_F(DbfTableTest, RecordOfAnotherTableIsRefused) {
  MakeHourly("a.dbf", 1, 1);
  ASSERT_TRUE(DbfTable::Create(dir.File("b.dbf"), {DbfField::Char("X", 3)}));
  DbfTable a, b;
  ASSERT_TRUE(a.Open(dir.File("a.dbf")));
  ASSERT_TRUE(b.Open(dir.File("b.dbf")));
  // A record of another layout and one with no layout are both refused.
  EXPECT_EQ(a.Append(b.NewRecord()).code, DbfError::BadRecord);
  EXPECT_EQ(a.Append(DbfRecord()).code, DbfError::BadRecord);
  // A record read from another handle of the same table fits.
  DbfTable a2;
  ASSERT_TRUE(a2.Open(dir.File("a.dbf"), DbfOpenMode::ReadOnly));
  DbfRecord r;
  ASSERT_TRUE(a2.Read(0, r));
  // Layouts equal field by field are enough.
  EXPECT_TRUE(a.Append(r));
}

TEST_F(DbfTableTest, FailedAppendLeavesTheStoredRows) {
  std::string path = MakeHourly("full.dbf", 1, 3);
  std::string before = ReadBytes(path);
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  // The file may not grow: the append's write fails like on a full disk.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignored so that going over the limit makes the write fail instead of killing the process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Ten bytes over the current size, fewer than one 59-byte record, so the append's write fails.
  small.rlim_cur = before.size() + 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  DbfStatus st = t.Append(HourRow(t, {2009, 3, 9}, 0, 1));
  // Limits are restored before any check, so a failed assertion cannot leave them in force.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(st.code, DbfError::Io);
  EXPECT_FALSE(st.text.empty());
  EXPECT_EQ(t.RecordCount(), 3u);
  t.Close();
  // The file is byte for byte as before, and a reopen finds nothing to warn about.
  EXPECT_EQ(ReadBytes(path), before);
  ASSERT_TRUE(t.Open(path));
  EXPECT_TRUE(t.Warnings().empty());
  EXPECT_EQ(t.RecordCount(), 3u);
}

TEST_F(DbfTableTest, UpsertKeepsOneRowPerKey) {
  std::string path = dir.File("up.dbf");
  ASSERT_TRUE(DbfTable::Create(path, HourlyFields()));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  const std::vector<std::string> key = {"DT", "H"};
  // Pass 0 inserts 2 days of 24 hours; pass 1 rewrites each of them, with P raised by 10.
  for (int pass = 0; pass < 2; ++pass) {
    for (int d = 1; d <= 2; ++d) {
      for (int h = 0; h < 24; ++h) {
        DbfUpsertResult res{};
        ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, d}, h, pass * 10 + h / 10.0), key, &res));
        EXPECT_EQ(res, pass == 0 ? DbfUpsertResult::Inserted : DbfUpsertResult::Updated);
      }
    }
  }
  EXPECT_EQ(t.RecordCount(), 48u);
  DbfRecord probe = t.NewRecord(), row;
  ASSERT_TRUE(probe.SetDate("DT", {2009, 3, 2}));
  ASSERT_TRUE(probe.SetNumber("H", 7));
  bool found = false;
  // Day 2, hour 7 is row 24 + 7 = 31, rewritten in pass 1 with P 10 + 7 / 10 = 10.7.
  ASSERT_TRUE(t.FindKey(probe, key, row, found));
  ASSERT_TRUE(found);
  EXPECT_EQ(row.GetNumber("P"), 10.7);
  EXPECT_EQ(row.RecNo(), 24 + 7);

  // Kept: the stored row stays as it is.
  DbfUpsertResult res{};
  // With replaceExisting false the stored P of 10.7 stays.
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 2}, 7, 99), key, &res, false));
  EXPECT_EQ(res, DbfUpsertResult::Kept);
  ASSERT_TRUE(t.FindKey(probe, key, row, found));
  EXPECT_EQ(row.GetNumber("P"), 10.7);

  // A daily key uses DT alone.
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 23, 5), {"DT"}, &res));
  EXPECT_EQ(res, DbfUpsertResult::Updated);
  EXPECT_EQ(t.RecordCount(), 48u);

  t.Close();
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  std::vector<DbfRecord> rows;
  ASSERT_TRUE(t.Select(
      DbfQuery().WhereEq("DT", DbfValue::Date({2009, 3, 2})).WhereEq("H", DbfValue::Number(7)),
      rows));
  ASSERT_EQ(rows.size(), 1u);
  // After reopening, VC shows the pass 1 value, 10.7 * 100.
  EXPECT_EQ(rows[0].GetNumber("VC"), 1070.0);
}

TEST_F(DbfTableTest, UpsertCollapsesDuplicatesLeftByOthers) {
  std::string path = dir.File("dup.dbf");
  ASSERT_TRUE(DbfTable::Create(path, HourlyFields()));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  // Rows 0 and 2 share day 1, hour 5; Append makes no key check.
  ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 1}, 5, 1)));
  ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 1}, 6, 2)));
  ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 1}, 5, 3)));
  // Row 0 gets P 4 and row 2 is marked deleted.
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 5, 4), {"DT", "H"}));
  std::vector<DbfRecord> rows;
  ASSERT_TRUE(t.Select(DbfQuery().WhereEq("H", DbfValue::Number(5)), rows));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].RecNo(), 0) << "rewritten in place";
  EXPECT_EQ(rows[0].GetNumber("P"), 4.0);
}

TEST_F(DbfTableTest, IndexFollowsOtherWrites) {
  std::string path = MakeHourly("ix.dbf", 1, 3);
  DbfTable t;
  // Three rows, hours 0, 1 and 2 at rows 0 to 2.
  ASSERT_TRUE(t.Open(path));
  const std::vector<std::string> key = {"DT", "H"};
  DbfUpsertResult res{};
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 1, 5), key, &res));  // builds the index
  EXPECT_EQ(res, DbfUpsertResult::Updated);

  // Row 1 moves to hour 10 through a plain update: hour 1 is free again.
  ASSERT_TRUE(t.Update(1, HourRow(t, {2009, 3, 1}, 10, 6)));
  // Hour 1 has no row any more, so it is appended as row 3.
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 1, 7), key, &res));
  EXPECT_EQ(res, DbfUpsertResult::Inserted);
  // Hour 10 is found at row 1.
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 10, 8), key, &res));
  EXPECT_EQ(res, DbfUpsertResult::Updated);

  // A deleted row's key is free; an undeleted one is found again.
  ASSERT_TRUE(t.SetDeleted(0, true));
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 0, 9), key, &res));
  EXPECT_EQ(res, DbfUpsertResult::Inserted);
  ASSERT_TRUE(t.SetDeleted(2, true));
  ASSERT_TRUE(t.SetDeleted(2, false));
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 2, 10), key, &res));
  EXPECT_EQ(res, DbfUpsertResult::Updated);

  // Appends show up, and after a pack the rebuilt index finds everything.
  ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 1}, 20, 11)));
  // Pack drops deleted row 0 and moves every other row down by one, which is why the index is
  // cleared.
  ASSERT_TRUE(t.Pack());
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 20, 12), key, &res));
  EXPECT_EQ(res, DbfUpsertResult::Updated);

  std::vector<DbfRecord> rows;
  ASSERT_TRUE(t.Select(DbfQuery().OrderBy("H"), rows));
  std::vector<std::pair<double, double>> got;
  for (const DbfRecord& r : rows) got.emplace_back(*r.GetNumber("H"), *r.GetNumber("P"));
  // One row per hour, each with the last P written to it.
  const std::vector<std::pair<double, double>> want = {{0, 9}, {1, 7}, {2, 10}, {10, 8}, {20, 12}};
  EXPECT_EQ(got, want);
}

TEST_F(DbfTableTest, DamagedRowIsLeftOutOfEveryRead) {
  // Each flag is neither blank nor '*'.
  const char flags[] = {'X', '\0', '\x1A', '\xFF'};
  for (size_t i = 0; i < std::size(flags); ++i) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(flags[i])));
    const std::string name = "dmg" + std::to_string(i) + ".dbf";
    std::string path = MakeHourly(name, 1, 3);
    // Row 1, hour 1, is the damaged one.
    PutFlag(path, 1, flags[i]);
    const std::string bytes = ReadBytes(path);
    DbfTable t;
    ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
    EXPECT_EQ(t.RecordCount(), 3u);

    DbfRecord r;
    EXPECT_EQ(t.Read(1, r).code, DbfError::BadRecord);
    ASSERT_TRUE(t.Read(2, r));
    std::vector<DbfRecord> rows;
    ASSERT_TRUE(t.Select(DbfQuery(), rows));
    EXPECT_EQ(Hours(rows), (std::vector<double>{0, 2}));
    ASSERT_TRUE(t.Select(DbfQuery().WhereEq("H", DbfValue::Number(1)), rows));
    EXPECT_TRUE(rows.empty()) << "through the key index";
    size_t n = 0;
    ASSERT_TRUE(t.Count(DbfQuery().WhereNe("H", DbfValue::Number(0)), n));
    EXPECT_EQ(n, 1u);
    bool found = false;
    // By P descending the live rows are hour 2 (P 1.02), then hour 0 (P 1.0).
    ASSERT_TRUE(t.First(DbfQuery().OrderBy("P", true), r, found));
    EXPECT_EQ(r.GetNumber("H"), 2.0);
    ASSERT_TRUE(t.Last(DbfQuery().OrderBy("P", true), r, found));
    EXPECT_EQ(r.GetNumber("H"), 0.0);
    ASSERT_TRUE(t.FindKey(HourRow(t, {2009, 3, 1}, 1, 0), {"DT", "H"}, r, found));
    EXPECT_FALSE(found);
    std::vector<int64_t> visited;
    ASSERT_TRUE(t.ForEachRow([&](const DbfRecord& row) {
      visited.push_back(row.RecNo());
      return true;
    }));
    EXPECT_EQ(visited, (std::vector<int64_t>{0, 2}));
    std::ostringstream csv;
    ASSERT_TRUE(WriteCsv(t, csv));
    const std::string text = csv.str();
    // Three line ends for two live rows; the damaged row adds none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;

    // Met by every read above, listed once, with the row counted from 1.
    ASSERT_EQ(t.Warnings().size(), 1u);
    EXPECT_NE(t.Warnings()[0].find("Запись 2 таблицы " + name), std::string::npos)
        << t.Warnings()[0];
    EXPECT_EQ(ReadBytes(path), bytes) << "reading repairs nothing";
  }
}

TEST_F(DbfTableTest, UpsertPutsInTheKeyOfADamagedRow) {
  struct {
    const char* what;
    char flag;
    bool liveDuplicate;  // a later row holds the same key and is whole
    bool replace;
    DbfUpsertResult result;
  } cases[] = {
      {"damaged row alone", 'X', false, true, DbfUpsertResult::Inserted},
      {"damaged row alone, keeping", '\0', false, false, DbfUpsertResult::Inserted},
      {"whole duplicate after it", 'X', true, true, DbfUpsertResult::Updated},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Three rows, hours 0 to 2; with liveDuplicate a whole row 3 for hour 1 is appended before row
    // 1 is damaged.
    std::string path = MakeHourly("up" + std::to_string(i++) + ".dbf", 1, 3);
    {
      DbfTable t;
      ASSERT_TRUE(t.Open(path));
      if (c.liveDuplicate) {
        ASSERT_TRUE(t.Append(HourRow(t, {2009, 3, 1}, 1, 5)));
      }
    }
    // Patched while no handle has the file open.
    PutFlag(path, 1, c.flag);
    DbfTable t;
    ASSERT_TRUE(t.Open(path));
    DbfUpsertResult res{};
    // Without a duplicate the key is held only by the damaged row, which no index holds, so the
    // record is appended as row 3 even when keeping; with a duplicate, row 3 is rewritten.
    ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 1, 42), {"DT", "H"}, &res, c.replace));
    EXPECT_EQ(res, c.result);
    EXPECT_EQ(t.RecordCount(), 4u) << "the new row is appended or goes in the duplicate's place";
    // Either way row 1 now carries '*' for other readers.
    EXPECT_EQ(FlagOf(path, 1), '*') << "marked deleted for other readers";
    EXPECT_EQ(t.Warnings().size(), 1u);
    DbfRecord row;
    bool found = false;
    ASSERT_TRUE(t.FindKey(HourRow(t, {2009, 3, 1}, 1, 0), {"DT", "H"}, row, found));
    ASSERT_TRUE(found);
    EXPECT_EQ(row.RecNo(), 3);
    EXPECT_EQ(row.GetNumber("P"), 42.0);
    t.Close();

    ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
    std::vector<DbfRecord> rows;
    ASSERT_TRUE(t.Select(DbfQuery().OrderBy("H"), rows));
    EXPECT_EQ(Hours(rows), (std::vector<double>{0, 1, 2}));
    // A '*' flag is no damage, so the reopened table warns of nothing.
    EXPECT_TRUE(t.Warnings().empty());
  }
}

TEST_F(DbfTableTest, PackDropsDamagedRows) {
  std::string path = MakeHourly("packdmg.dbf", 1, 4);
  // Rows 1 and 2 are damaged.
  PutFlag(path, 1, 'X');
  PutFlag(path, 2, '\0');
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  ASSERT_TRUE(t.SetDeleted(2, false)) << "a row undeleted on purpose is whole again";
  EXPECT_EQ(FlagOf(path, 2), ' ');
  // Pack drops damaged row 1 and keeps undeleted row 2, so hours 0, 2 and 3 remain.
  ASSERT_TRUE(t.Pack());
  EXPECT_EQ(t.RecordCount(), 3u);
  std::vector<DbfRecord> rows;
  ASSERT_TRUE(t.Select(DbfQuery(), rows));
  EXPECT_EQ(Hours(rows), (std::vector<double>{0, 2, 3}));
  DbfUpsertResult res{};
  ASSERT_TRUE(t.Upsert(HourRow(t, {2009, 3, 1}, 1, 7), {"DT", "H"}, &res));
  // Hour 1 went with row 1, so it is appended.
  EXPECT_EQ(res, DbfUpsertResult::Inserted);
  t.Close();
  for (uint32_t r = 0; r < 4; ++r) EXPECT_EQ(FlagOf(path, r), ' ') << r;
  ASSERT_TRUE(t.Open(path, DbfOpenMode::ReadOnly));
  ASSERT_TRUE(t.Select(DbfQuery(), rows));
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_TRUE(t.Warnings().empty());
}

TEST_F(DbfTableTest, QueriesFilterOrderAndPick) {
  std::string path = dir.File("q.dbf");
  ASSERT_TRUE(DbfTable::Create(path, {DbfField::Char("SERIAL", 10), DbfField::DateField("DT"),
                                      DbfField::Num("H", 2), DbfField::Char("OWNER", 18)}));
  DbfTable t;
  ASSERT_TRUE(t.Open(path));
  struct {
    const char* serial;
    DbfDate dt;
    int h;
    const char* owner;
  } rows[] = {
      {"1234", {2009, 3, 1}, 5, "ИВАНОВ"},
      {"77", {2009, 2, 28}, 1, "Петров"},
      {"1234", {2009, 3, 2}, 0, ""},
      {"1234", {2009, 3, 1}, 2, "иванов"},
      {"5", {}, 3, "Ёжиков"},
  };
  for (const auto& r : rows) {
    DbfRecord rec = t.NewRecord();
    ASSERT_TRUE(rec.SetText("SERIAL", r.serial));
    ASSERT_TRUE(rec.SetDate("DT", r.dt));
    ASSERT_TRUE(rec.SetNumber("H", r.h));
    ASSERT_TRUE(rec.SetText("OWNER", r.owner));
    ASSERT_TRUE(t.Append(rec));
  }
  // Row 1 is deleted, so no query sees it.
  ASSERT_TRUE(t.SetDeleted(1, true));

  auto recNos = [&](const DbfQuery& q) {
    std::vector<DbfRecord> out;
    DbfStatus st = t.Select(q, out);
    EXPECT_TRUE(st) << st.text;
    std::vector<int64_t> n;
    for (const DbfRecord& r : out) n.push_back(r.RecNo());
    return n;
  };
  using V = std::vector<int64_t>;
  struct {
    const char* what;
    DbfQuery q;
    V expected;
  } cases[] = {
      {"all, file order", DbfQuery(), V{0, 2, 3, 4}},
      {"text equality", DbfQuery().WhereEq("SERIAL", DbfValue::Text("1234")), V{0, 2, 3}},
      {"equality on two fields",
       DbfQuery()
           .WhereEq("serial", DbfValue::Text("1234"))
           .WhereEq("DT", DbfValue::Date({2009, 3, 1})),
       V{0, 3}},
      {"quoted number", DbfQuery().WhereEq("H", DbfValue::Text("2")), V{3}},
      {"inequality", DbfQuery().WhereNe("SERIAL", DbfValue::Text("1234")), V{4}},
      {"date range, blank date out",
       DbfQuery().WhereBetween("DT", DbfValue::Date({2009, 2, 1}), DbfValue::Date({2009, 3, 1})),
       V{0, 3}},
      {"ordered by DT then H",
       DbfQuery().WhereEq("SERIAL", DbfValue::Text("1234")).OrderBy("DT").OrderBy("H"), V{3, 0, 2}},
      {"descending", DbfQuery().OrderBy("H", true), V{0, 4, 3, 2}},
      {"limit", DbfQuery().OrderBy("H").Limit(2), V{2, 3}},
      {"case-insensitive Cyrillic",
       DbfQuery().Where("OWNER", DbfOp::EqNoCase, DbfValue::Text("Иванов")), V{0, 3}},
      {"ё folds too", DbfQuery().Where("OWNER", DbfOp::EqNoCase, DbfValue::Text("ЁЖИКОВ")), V{4}},
      {"blank field", DbfQuery().WhereEq("OWNER", DbfValue()), V{2}},
      {"empty text is the blank field", DbfQuery().WhereEq("OWNER", DbfValue::Text("")), V{2}},
      {"blanks only too, without case",
       DbfQuery().Where("OWNER", DbfOp::EqNoCase, DbfValue::Text("  ")), V{2}},
      {"not blank", DbfQuery().WhereNe("OWNER", DbfValue::Text("")), V{0, 3, 4}},
      {"blank date", DbfQuery().WhereEq("DT", DbfValue()), V{4}},
      {"value wider than the field", DbfQuery().WhereEq("SERIAL", DbfValue::Text("12345678901")),
       V{}},
      {"number not stored", DbfQuery().WhereEq("H", DbfValue::Number(2.5)), V{}},
  };
  // Examples: descending H sorts 5, 3, 2, 0, giving rows 0, 4, 3, 2; ascending H with Limit 2
  // keeps hours 0 and 2, rows 2 and 3; the date range takes the two 1 March rows and leaves out
  // row 2 (2 March) and row 4 (blank date); field names match without case.
  for (const auto& c : cases) EXPECT_EQ(recNos(c.q), c.expected) << c.what;

  DbfRecord r;
  bool found = false;
  // Ordered by DT then H the 1234 rows are 3, 0, 2, so the last is row 2.
  ASSERT_TRUE(t.Last(
      DbfQuery().WhereEq("SERIAL", DbfValue::Text("1234")).OrderBy("DT").OrderBy("H"), r, found));
  ASSERT_TRUE(found);
  EXPECT_EQ(r.RecNo(), 2);
  ASSERT_TRUE(t.First(DbfQuery().OrderBy("DT"), r, found));
  EXPECT_EQ(r.RecNo(), 4) << "the blank date sorts first";
  ASSERT_TRUE(t.First(DbfQuery().WhereEq("SERIAL", DbfValue::Text("9")), r, found));
  EXPECT_FALSE(found);

  std::vector<DbfRecord> out;
  // A date against numeric H and non-numeric text are type mismatches; an unknown name in a filter
  // or an order fails with NoSuchField.
  EXPECT_EQ(t.Select(DbfQuery().WhereEq("H", DbfValue::Date({2009, 1, 1})), out).code,
            DbfError::TypeMismatch);
  EXPECT_EQ(t.Select(DbfQuery().WhereEq("H", DbfValue::Text("x")), out).code,
            DbfError::TypeMismatch);
  EXPECT_EQ(t.Select(DbfQuery().WhereEq("NOPE", DbfValue::Text("x")), out).code,
            DbfError::NoSuchField);
  EXPECT_EQ(t.Select(DbfQuery().OrderBy("NOPE"), out).code, DbfError::NoSuchField);

  size_t deleted = 0;
  // Rows 0, 2 and 3 hold 1234, leaving row 4.
  ASSERT_TRUE(t.DeleteWhere(DbfQuery().WhereEq("SERIAL", DbfValue::Text("1234")), &deleted));
  EXPECT_EQ(deleted, 3u);
  EXPECT_EQ(recNos(DbfQuery()), V{4});
}

TEST(DbfQueryText, RendersAnEquivalentStatementForMessages) {
  DbfQuery q;
  q.WhereEq("DT", DbfValue::Date({2009, 3, 7}))
      .WhereEq("H", DbfValue::Number(5))
      .WhereEq("OWNER", DbfValue::Text("O'Brien"))
      .Where("SERIAL", DbfOp::EqNoCase, DbfValue::Text("a"))
      .WhereNe("US", DbfValue())
      .OrderBy("H", true);
  // Dates show as dd.mm.yyyy, numbers are quoted, an embedded quote is doubled, EqNoCase puts
  // upper() on both sides, and a blank value with WhereNe becomes is not null.
  EXPECT_EQ(
      q.ToDisplay("V1231h.dbf"),
      "select * from V1231h.dbf where DT = '07.03.2009' and H = '5' and OWNER = 'O''Brien' and "
      "upper(SERIAL) = upper('a') and US is not null order by H desc");
}

}  // namespace
}  // namespace vorn
