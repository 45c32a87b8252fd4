/*
 * Stores decoded archive records in per-serial DBF tables, one per channel and period, keyed by
 * date and, for hourly rows, also by hour. Each Write goes through Impl::Write, which checks the
 * serial and channel, opens and caches the table, fills a row and looks up an existing row by its
 * key. For gas families it compares stored and fresh values before inserting or updating.
 * Statement texts are built only for messages. Failures for the GVRas and C3H8 families are shown
 * and set the host's abort code, and every upsert failure is kept in a list; Close flushes and
 * closes the cached tables.
 */
#include "main/archive/ArchiveTableWriter.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "common/Numbers.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {
namespace fs = std::filesystem;
namespace {

struct ColumnText {
  std::string name;
  std::string text;
};

std::string Fixed(double v, int decimals) { return FormatFixed(v, decimals); }
std::string Int(int v) { return std::to_string(v); }

// Value columns after SERIAL, DT, H, as texts with the family's decimals.
std::vector<ColumnText> ValueColumns(TableFamily family, const ArchiveRecord& r) {
  std::vector<ColumnText> c;
  switch (family) {
    case TableFamily::GVRas:
    case TableFamily::C3H8:
      c = {{"P", Fixed(r.P, 5)}, {"T", Int(r.T)}, {"VP", Fixed(r.VP, 6)}, {"VC", Fixed(r.VC, 6)}};
      break;
    case TableFamily::GVSU:
      c = {{"P", Fixed(r.P, 5)}, {"T", Int(r.T)}, {"VC", Fixed(r.VC, 6)}};
      break;
    case TableFamily::Par:
      c = {{"P", Fixed(r.P, 5)}, {"T", Int(r.T)},        {"TX", Int(r.TX)},
           {"M", Fixed(r.M, 4)}, {"VK", Fixed(r.VK, 4)}, {"Q", Fixed(r.Q, 4)}};
      break;
    case TableFamily::Heat:
      c = {{"P1", Fixed(r.P1, 5)}, {"T1", Int(r.T1)}, {"M1", Fixed(r.M1, 4)},
           {"P2", Fixed(r.P2, 5)}, {"T2", Int(r.T2)}, {"M2", Fixed(r.M2, 4)},
           {"Q", Fixed(r.Q, 4)}};
      break;
    case TableFamily::Fluid:
      c = {{"V", Fixed(r.V, 4)}, {"P", Fixed(r.P, 5)}, {"T", Int(r.T)}};
      break;
  }
  // Every family ends with NPIT, NDAT and VIZD in this order.
  c.push_back({"NPIT", Int(r.NPIT)});
  c.push_back({"NDAT", Int(r.NDAT)});
  c.push_back({"VIZD", Int(r.VIZD)});
  return c;
}

// Wraps text in single quotes and doubles any quote inside, so O'K becomes 'O''K'.
std::string Quoted(std::string_view text) {
  std::string out = "'";
  for (char ch : text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

bool IsGasFamily(TableFamily f) {
  return f == TableFamily::GVRas || f == TableFamily::C3H8 || f == TableFamily::GVSU;
}

// Values compared at a tenth: 1.23 gives 12 and 1.27 gives 13; Whole rounds halves away from zero,
// as std::llround does.
long long Tenths(double v) { return static_cast<long long>(RoundHalfEven(v * 10)); }
long long Whole(double v) { return std::llround(v); }

}  // namespace

// tables caches one open table per (channel, period) for the writer's lifetime; written counts
// inserted and updated rows per key; failures keeps texts of upsert and flush errors.
struct ArchiveTableWriter::Impl {
  Host& host;
  fs::path dataDir;
  std::string serial;
  bool updateExisting;
  std::map<std::pair<int, ArchivePeriod>, DbfTable> tables;
  std::map<std::pair<int, ArchivePeriod>, int> written;
  std::vector<std::string> failures;

  Impl(Host& h, fs::path dir, std::string s, bool update)
      : host(h), dataDir(std::move(dir)), serial(std::move(s)), updateExisting(update) {}

  void Show(const std::string& text, int seconds) { host.dialogs.ShowMessageBox(text, seconds); }

  // Opens the table read-write on first use and caches it; on failure st carries the reason and
  // nullptr is returned, and nothing is cached, so the next call tries again.
  DbfTable* Table(int channel, ArchivePeriod kind, DbfStatus& st) {
    auto key = std::make_pair(channel, kind);
    auto it = tables.find(key);
    if (it != tables.end()) return &it->second;
    const fs::path dir = DeviceTableDir(dataDir, serial);
    DbfTable t;
    st = t.Open(ArchiveTablePath(dir, serial, channel, kind).string(), DbfOpenMode::ReadWrite);
    if (!st.ok()) return nullptr;
    return &tables.emplace(key, std::move(t)).first->second;
  }

  ArchiveWriteResult Write(TableFamily family, const ArchiveWriteKey& key,
                           const ArchiveRecord& rec);
};

ArchiveWriteResult ArchiveTableWriter::Impl::Write(TableFamily family, const ArchiveWriteKey& key,
                                                   const ArchiveRecord& rec) {
  const bool hourly = key.kind == ArchivePeriod::Hourly;
  const bool reportsFailures = family == TableFamily::GVRas || family == TableFamily::C3H8;
  const std::string table = ArchiveTableName(serial, key.channel, key.kind);
  const std::string dateText = FormatDate(key.date);
  // The condition mirrors the lookup keys: DT alone, plus H for hourly rows.
  std::string keyCond = " WHERE DT =" + Quoted(dateText);
  if (hourly) keyCond += " AND H = " + Quoted(Int(key.hour));
  const std::string selectSql = "select * from " + table + keyCond;

  // For GVRas and C3H8 the fixed error-76 text is kept, two boxes are shown and the download
  // aborts with Stopped. Other families return quietly with the detail, or the select text when
  // the detail is empty.
  auto selectFailed = [&](ArchiveWriteStatus status, const std::string& detail) {
    ArchiveWriteResult res{status, "Ошибка 76. Неправильная запись в БД WriteGVRas" + selectSql};
    if (reportsFailures) {
      Show("Ошибка базы данных. Перезагрузите программу и продолжите опрос с текущего прибора" +
               selectSql,
           15);
      Show(res.text, 5);
      host.AbortCode = AbortCode::Stopped;
    } else {
      res.text = detail.empty() ? selectSql : detail;
    }
    return res;
  };

  // An invalid serial or a channel outside 1..4 fails before any table is opened.
  if (!IsValidSerial(serial) || key.channel < 1 || key.channel > 4) {
    return selectFailed(ArchiveWriteStatus::BadSerial,
                        "Неправильный заводской номер прибора: \"" + serial + "\"");
  }
  DbfStatus st;
  DbfTable* t = Table(key.channel, key.kind, st);
  if (!t) return selectFailed(ArchiveWriteStatus::DbError, st.text);

  const std::vector<ColumnText> values = ValueColumns(family, rec);
  // Non-hourly rows store 0 in H but are keyed on DT only.
  const int hour = hourly ? key.hour : 0;

  // The row as it will be stored; a value that does not fit is a failed write.
  DbfRecord row = t->NewRecord();
  DbfStatus fill = row.SetText("SERIAL", serial);
  if (fill.ok()) fill = row.SetDateTime("DT", key.date);
  if (fill.ok()) fill = row.SetNumberText("H", Int(hour));
  // After the first failed field the rest are skipped; that failure is reported only at the upsert
  // step, so the lookup still runs.
  for (size_t i = 0; fill.ok() && i < values.size(); ++i) {
    fill = row.SetNumberText(values[i].name, values[i].text);
  }

  const std::vector<std::string> keyFields =
      hourly ? std::vector<std::string>{"DT", "H"} : std::vector<std::string>{"DT"};
  DbfRecord stored;
  bool exists = false;
  st = t->FindKey(row, keyFields, stored, exists);
  if (!st.ok()) return selectFailed(ArchiveWriteStatus::DbError, st.text);

  // Only gas families compare an existing row. A mismatch aborts with ModemFailed before
  // updateExisting is consulted, so even update mode never overwrites it.
  if (exists && IsGasFamily(family)) {
    // A missing stored value counts as 0.
    auto num = [&](const char* name) { return stored.GetNumber(name).value_or(0.0); };
    bool mismatch = false;
    auto tenths = [&](const char* name, double fresh) {
      // Flags only when the fresh value exceeds the stored one by two tenths or more: stored 12
      // with fresh 13 passes, fresh 14 flags; a larger stored value never flags.
      if (Tenths(num(name)) < Tenths(fresh) - 1) mismatch = true;
    };
    auto exact = [&](const char* name, double fresh) {
      if (Whole(num(name)) != Whole(fresh)) mismatch = true;
    };
    tenths("P", rec.P);
    tenths("VC", rec.VC);
    if (family != TableFamily::GVSU) tenths("VP", rec.VP);
    exact("T", rec.T);
    exact("NDAT", rec.NDAT);
    exact("VIZD", rec.VIZD);
    if (family == TableFamily::GVSU) exact("NPIT", rec.NPIT);
    if (mismatch) {
      // The In list is replaced with before and after values for the operator.
      auto& view = host.view;
      view.ClearList(TransferList::In);
      view.AddLine(TransferList::In, "P было" + std::to_string(Tenths(num("P"))) + " стало " +
                                         std::to_string(Tenths(rec.P)));
      view.AddLine(TransferList::In, "Vc было" + std::to_string(Tenths(num("VC"))) + " стало " +
                                         std::to_string(Tenths(rec.VC)));
      view.AddLine(TransferList::In,
                   "NPit было" + std::to_string(Whole(num("NPIT"))) + " стало " + Int(rec.NPIT));
      view.AddLine(TransferList::In,
                   "NDAT было" + std::to_string(Whole(num("NDAT"))) + " стало " + Int(rec.NDAT));
      view.AddLine(TransferList::In,
                   "VIZD было" + std::to_string(Whole(num("VIZD"))) + " стало " + Int(rec.VIZD));
      host.AbortCode = AbortCode::ModemFailed;
      ArchiveWriteResult res{
          ArchiveWriteStatus::Mismatch,
          "Ошибка 18: Полученные данные из прибора не совпадают с данными программы:" +
              Quoted(dateText) + PeriodLetter(key.kind) +
              ". Такая ошибка возникает при изменении даты в приборе. Если Вы уверены, что дата "
              "в приборе правильная, то удалите архивы в программе и скачайте повторно."};
      Show(res.text, 15);
      return res;
    }
  }

  // Without update mode an existing row is left as it is and reported as Kept.
  if (exists && !updateExisting) return {ArchiveWriteStatus::Kept, {}};

  // Statement texts for messages only: values never pass through them.
  std::string columns = "SERIAL, DT, H",
              valueList = Quoted(serial) + ", " + Quoted(dateText) + ", " + Quoted(Int(hour));
  for (const ColumnText& c : values) {
    columns += ", " + c.name;
    valueList += ", " + Quoted(c.text);
  }
  const std::string insertSql =
      "INSERT Into " + table + " (" + columns + ") Values (" + valueList + ")";

  DbfUpsertResult how = DbfUpsertResult::Inserted;
  // A failed fill skips the upsert and takes the error path below with its own reason.
  if (fill.ok()) fill = t->Upsert(row, keyFields, &how, updateExisting);
  if (!fill.ok()) {
    // A write failure is the disk's, not the line's: the reason goes with
    // the numbered text.
    ArchiveWriteResult res{ArchiveWriteStatus::DbError,
                           (exists ? std::string("Ошибка 21: Записи в таблицу данных")
                                   : "Ошибка 21: Записи в таблицу данных S=" + insertSql) +
                               " (" + fill.text + ")"};
    failures.push_back(res.text);
    if (reportsFailures) {
      Show(res.text, 5);
      host.AbortCode = AbortCode::ModemFailed;
    }
    return res;
  }
  // Kept rows do not count as written.
  if (how == DbfUpsertResult::Kept) return {ArchiveWriteStatus::Kept, {}};
  ++written[{key.channel, key.kind}];
  return {
      how == DbfUpsertResult::Updated ? ArchiveWriteStatus::Updated : ArchiveWriteStatus::Inserted,
      {}};
}

ArchiveTableWriter::ArchiveTableWriter(Host& host, fs::path dataDir, std::string serial,
                                       bool updateExisting)
    : impl_(std::make_unique<Impl>(host, std::move(dataDir), std::move(serial), updateExisting)) {}

// The destructor flushes through Close, so cached tables are written out even without an explicit
// call.
ArchiveTableWriter::~ArchiveTableWriter() { Close(); }

ArchiveWriteResult ArchiveTableWriter::WriteGVRas(const ArchiveWriteKey& key,
                                                  const ArchiveRecord& rec) {
  // Only C3H8 keeps its own family here; any other family passed to this method is written with
  // GVRas columns.
  return impl_->Write(rec.family == TableFamily::C3H8 ? TableFamily::C3H8 : TableFamily::GVRas, key,
                      rec);
}
ArchiveWriteResult ArchiveTableWriter::WriteGVSU(const ArchiveWriteKey& key,
                                                 const ArchiveRecord& rec) {
  return impl_->Write(TableFamily::GVSU, key, rec);
}
ArchiveWriteResult ArchiveTableWriter::WritePar(const ArchiveWriteKey& key,
                                                const ArchiveRecord& rec) {
  return impl_->Write(TableFamily::Par, key, rec);
}
ArchiveWriteResult ArchiveTableWriter::WriteHeat(const ArchiveWriteKey& key,
                                                 const ArchiveRecord& rec) {
  return impl_->Write(TableFamily::Heat, key, rec);
}
ArchiveWriteResult ArchiveTableWriter::WriteFluid(const ArchiveWriteKey& key,
                                                  const ArchiveRecord& rec) {
  return impl_->Write(TableFamily::Fluid, key, rec);
}

ArchiveWriteResult ArchiveTableWriter::Write(const ArchiveWriteKey& key, const ArchiveRecord& rec) {
  switch (rec.family) {
    case TableFamily::GVRas:
    case TableFamily::C3H8:
      return WriteGVRas(key, rec);
    case TableFamily::GVSU:
      return WriteGVSU(key, rec);
    case TableFamily::Par:
      return WritePar(key, rec);
    case TableFamily::Heat:
      return WriteHeat(key, rec);
    case TableFamily::Fluid:
      return WriteFluid(key, rec);
  }
  // Reached only for a family value outside the enum's named cases.
  return {ArchiveWriteStatus::DbError, {}};
}

int ArchiveTableWriter::RowsWritten(int channel, ArchivePeriod kind) const {
  auto it = impl_->written.find({channel, kind});
  // Gives 0 for a pair that never had a row inserted or updated.
  return it == impl_->written.end() ? 0 : it->second;
}

void ArchiveTableWriter::Close() {
  // A null impl_ returns at once; a second call finds the tables already cleared and does nothing.
  if (!impl_) return;
  for (auto& [k, t] : impl_->tables) {
    const DbfStatus st = t.Flush();
    // Flush errors go only to the failures list, with no box and no abort code, and the table is
    // closed either way.
    if (!st.ok()) impl_->failures.push_back("Ошибка 21: Записи в таблицу данных (" + st.text + ")");
    t.Close();
  }
  impl_->tables.clear();
}

// Texts of upsert and flush failures in the order they happened; open, serial and lookup errors
// are not in it.
const std::vector<std::string>& ArchiveTableWriter::Failures() const { return impl_->failures; }

}  // namespace vorn
