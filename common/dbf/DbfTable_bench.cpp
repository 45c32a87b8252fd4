// Storing an hourly archive: our keyed upsert against shapelib's plain append
// of the same rows as the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "common/DateTime.h"
#include "common/dbf/DbfTable.h"
#include "testing/DbfTestSupport.h"

#ifdef VORN_HAVE_SHAPELIB
#include <shapefil.h>
#endif

namespace vorn {
namespace {

// 100000 rows at 24 a day cover 4166 whole days and 16 hours of a 4167th.
constexpr int kRows = 100000;

// A numeric column: width and decimals go to DbfField::Num or to shapelib's DBFAddField.
struct Column {
  const char* name;
  int width, decimals;
};
// Hourly gas archive columns after SERIAL, DT, H.
constexpr Column kValues[] = {{"P", 12, 5},   {"T", 4, 0},    {"VP", 16, 6}, {"VC", 16, 6},
                              {"NPIT", 6, 0}, {"NDAT", 6, 0}, {"VIZD", 6, 0}};

// SERIAL, DT and H first, then the seven kValues columns in order; UpsertAll relies on them
// following P one after another.
std::vector<DbfField> Schema() {
  std::vector<DbfField> f = {DbfField::Char("SERIAL", 16), DbfField::DateField("DT"),
                             DbfField::Num("H", 2)};
  for (const Column& c : kValues) f.push_back(DbfField::Num(c.name, c.width, c.decimals));
  return f;
}

// Repeats every 977 rows and differs per column; column 1, T, gets no 0.123456 part. Example: row
// 1000, column 0 is 23 * 0.731 + 0.123456 = 16.936456.
double Value(int row, int col) {
  return (row % 977) * 0.731 + col * 3.0 + (col == 1 ? 0 : 0.123456);
}

const TDateTime kStart = EncodeDate(2009, 1, 1);

// Each i gets its own key, day kStart + i / 24 and hour i % 24, so i = 25 is day 1, hour 1. The
// record is reused and only DT, H and the values change; the first failed upsert marks the run as
// failed and stops it.
void UpsertAll(DbfTable& t, benchmark::State& state) {
  const std::vector<std::string> key = {"DT", "H"};
  const int dt = t.FieldIndex("DT"), h = t.FieldIndex("H"), first = t.FieldIndex("P");
  DbfRecord r = t.NewRecord();
  r.SetText(t.FieldIndex("SERIAL"), "12345");
  for (int i = 0; i < kRows; ++i) {
    r.SetDateTime(dt, kStart + i / 24);
    r.SetNumber(h, i % 24);
    // Seven columns, the length of kValues, starting at P.
    for (int c = 0; c < 7; ++c) r.SetNumber(first + c, Value(i, c));
    DbfStatus st = t.Upsert(r, key);
    if (!st) {
      state.SkipWithError(st.text.c_str());
      return;
    }
  }
}

// A new directory and file in each iteration, so every upsert of the run is an insert.
void BM_DbfUpsertHourly(benchmark::State& state) {
  for (auto _ : state) {
    dbftest::TempDir dir;
    std::string path = dir.File("V12345h.dbf");
    DbfTable::Create(path, Schema());
    DbfTable t;
    t.Open(path);
    UpsertAll(t, state);
    t.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DbfUpsertHourly)->Unit(benchmark::kMillisecond)->Iterations(5);

// A second download of the same hours: every upsert rewrites a row in place.
void BM_DbfUpsertHourlyAgain(benchmark::State& state) {
  dbftest::TempDir dir;
  std::string path = dir.File("V12345h.dbf");
  DbfTable::Create(path, Schema());
  {
    // Filled once outside the timed loop; this handle closes at the brace.
    DbfTable t;
    t.Open(path);
    UpsertAll(t, state);
  }
  for (auto _ : state) {
    // Each pass opens the file afresh, so its first upsert builds the index again from the whole
    // file.
    DbfTable t;
    t.Open(path);
    UpsertAll(t, state);
    t.Close();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_DbfUpsertHourlyAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef VORN_HAVE_SHAPELIB
// The same schema and values through shapelib, each row written at its index with no key lookup.
void BM_ShapelibAppendHourly(benchmark::State& state) {
  for (auto _ : state) {
    dbftest::TempDir dir;
    std::string path = dir.File("V12345h.dbf");
    DBFHandle h = DBFCreateEx(path.c_str(), "LDID/201");
    DBFAddField(h, "SERIAL", FTString, 16, 0);
    DBFAddNativeFieldType(h, "DT", 'D', 8, 0);
    DBFAddField(h, "H", FTInteger, 2, 0);
    for (const Column& c : kValues) DBFAddField(h, c.name, FTDouble, c.width, c.decimals);
    char date[16];
    for (int i = 0; i < kRows; ++i) {
      int y, m, d;
      DecodeDate(kStart + i / 24, y, m, d);
      // DT goes in as YYYYMMDD text, the form a dBase date field stores.
      std::snprintf(date, sizeof date, "%04d%02d%02d", y, m, d);
      DBFWriteStringAttribute(h, i, 0, "12345");
      DBFWriteStringAttribute(h, i, 1, date);
      DBFWriteIntegerAttribute(h, i, 2, i % 24);
      for (int c = 0; c < 7; ++c) DBFWriteDoubleAttribute(h, i, 3 + c, Value(i, c));
    }
    DBFClose(h);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ShapelibAppendHourly)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

}  // namespace
}  // namespace vorn
