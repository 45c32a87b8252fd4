/*
 * Turns a ReportJob and the device snapshot into report text and files. Text builds the archive
 * tables through ReportText, which pulls each grid either from the source given to SetGridSource
 * or from StoredGrid. History adds the intervention history, and FullText joins the two; that
 * joined text feeds the ".txt" file and the printed pages. The Word and Excel exports build their
 * own documents and report progress through optional callbacks. Messages from grid building and
 * history pile up in messages_, each text kept once, until ClearMessages.
 */
#include "main/session/ReportRun.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/CodePage.h"

#include "main/archive/ArchiveView.h"
#include "main/archive/DeviceFiles.h"
#include "main/reports/DocxReport.h"
#include "main/reports/ReportPeriod.h"
#include "main/reports/ReportTextFile.h"
#include "main/reports/XlsxReport.h"

namespace vorn {

ReportRun::ReportRun(const TIniRecord& ini, const CurrentDevice& current, DeviceSnapshot& device)
    : ini_(ini), current_(current), device_(device) {}

// Empty texts are dropped. A repeated text is kept only at its first position, found by a linear
// search, so the order of first appearance is preserved.
void ReportRun::Note(const std::string& text) {
  if (text.empty()) return;
  if (std::find(messages_.begin(), messages_.end(), text) == messages_.end()) {
    messages_.push_back(text);
  }
}

ArchiveViewRequest ReportRun::StoredRequest(int channel, ArchivePeriod kind, bool shortPrefix,
                                            TDateTime begin, TDateTime end) const {
  ArchiveViewRequest r;
  r.dataDir = ini_.DataDir();
  r.serial = current_.serial;
  r.deviceKind = device_.Kind();
  r.channel = channel;
  r.period = kind;
  r.shortPrefix = shortPrefix;
  r.info = ArchiveView::ChannelInfo(device_.Settings(), channel);
  const std::string s = device_.Settings().SerialNumber();
  // A serial that passes IsValidSerial is put in canonical form; any other string is passed
  // through unchanged.
  r.imageSerial = IsValidSerial(s) ? CanonicalSerial(s) : s;
  // With rangeFilter set, the view keeps only rows between begin and end.
  r.rangeFilter = true;
  r.begin = begin;
  r.end = end;
  return r;
}

GridCells ReportRun::StoredGrid(int channel, ArchivePeriod kind, bool shortPrefix, TDateTime begin,
                                TDateTime end) {
  ArchiveGrid g = ArchiveView::Build(StoredRequest(channel, kind, shortPrefix, begin, end));
  // Each grid build may leave a message, and Note skips it when empty.
  Note(g.message);
  return std::move(g.cells);
}

int ReportRun::ContractHour() const { return device_.Settings().ContractHour(); }

std::string ReportRun::FirstLabel(const ReportJob& job) const {
  return ReportPeriod::FirstLabel(ContractHour(), job.pr.BeginDate);
}

std::string ReportRun::SecondLabel(const ReportJob& job) const {
  return ReportPeriod::SecondLabel(ContractHour(), job.pr.EndDate);
}

ReportTextRequest ReportRun::Request(const ReportJob& job) {
  ReportTextRequest r;
  r.reportMode = job.reportMode;
  r.typeText = job.typeText;
  // Outside report mode the two labels stay default-constructed.
  if (job.reportMode) {
    r.firstLabel = FirstLabel(job);
    r.secondLabel = SecondLabel(job);
  }
  r.today = job.today;
  r.settingsLines = job.settingsLines;
  // The source is chosen on every call, so a SetGridSource made later applies to the next request.
  // The fallback lambda captures this, so the request must not be used after this ReportRun is
  // gone.
  if (grid_) {
    r.grid = grid_;
  } else {
    r.grid = [this](int ch, ArchivePeriod kind, bool p, TDateTime b, TDateTime e) {
      return StoredGrid(ch, kind, p, b, e);
    };
  }
  return r;
}

ReportTextResult ReportRun::Text(const ReportJob& job, ReportMode mode) {
  return ReportText::BuildReportText(job.pr, Request(job), mode);
}

std::vector<std::string> ReportRun::History(const ReportJob& job, HistoryMode mode) {
  HistoryRequest h;
  h.mode = mode;
  h.begin = job.pr.BeginDate;
  h.end = job.pr.EndDate;
  h.printParamArchive = job.printParamArchive;
  h.startText = current_.start;
  if (IsValidSerial(current_.serial)) {
    // Without a valid serial no parameter table path is set.
    h.paramTable = ParamTablePath(DeviceTableDir(ini_.DataDir(), current_.serial), current_.serial);
  }
  // Points into device_, so the history must be built while the snapshot lives, as it is here.
  h.image = &device_.Settings();
  HistoryResult r = InterventionHistory::Build(h);
  for (const std::string& m : r.messages) Note(m);
  return std::move(r.lines);
}

std::vector<std::string> ReportRun::FullText(const ReportJob& job) {
  // Archive lines come first and history lines are appended after them; the ".txt" and the printed
  // pages keep this order.
  std::vector<std::string> lines = Text(job, ReportMode::Text).lines;
  for (std::string& l : History(job, HistoryMode::Text)) lines.push_back(std::move(l));
  return lines;
}

PrintHeaderFields ReportRun::PrintHeader(TDateTime now) const {
  PrintHeaderFields f;
  f.now = now;
  const DevImage& img = device_.Settings();
  f.owner = img.Owner();
  f.object = img.Object();
  f.deviceName = img.DeviceName();
  f.serial = img.SerialNumber();
  f.setupBy = img.SetupBy();
  f.programVersion = img.ProgramVersion();
  // The start date is filled only when StartOfOperation converts to a date, and DateOf drops the
  // time part.
  if (auto start = img.StartOfOperation().ToDateTime()) f.start = DateOf(*start);
  return f;
}

std::vector<PrintPage> ReportRun::PrintPages(const ReportJob& job, TDateTime now) {
  return ReportPrintLayout::Paginate(FullText(job), PrintHeader(now));
}

std::string ReportRun::FilePath(const ReportJob& job, const std::string& extension) const {
  // An explicit outputPath is used exactly as given, without the extension. Otherwise, for
  // example, directory "/out", file name "V12345_new" and ".txt" give "/out/V12345_new.txt".
  if (!job.outputPath.empty()) return job.outputPath;
  std::string dir = job.directory;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + job.pr.FileName() + extension;
}

ReportStatus ReportRun::WriteTxt(const ReportJob& job) {
  return ReportTextFile::WriteTxt(FilePath(job, ".txt"), FullText(job));
}

ReportStatus ReportRun::ExportToWord(const ReportJob& job, const ReportProgress& progress) {
  // Calls the step callback only if one is set, so a default ReportProgress runs silently.
  auto step = [&](const char* status, int percent) {
    if (progress.step) progress.step(status, percent);
  };
  if (progress.begin) progress.begin(kWordCaption);
  step("Запись настроек", 0);
  // The settings lines go in only when pr.PrintSettings is set; otherwise an empty block is
  // passed.
  const std::vector<std::string> settings =
      job.pr.PrintSettings ? job.settingsLines : std::vector<std::string>{};
  std::vector<std::string> archive;
  // The 30 and 60 steps appear only when a channel is on. With no channels the progress jumps from
  // 0 to 90 and the archive block stays empty.
  if (job.pr.AnyChannel()) {
    step("Запись архива", 30);
    archive = Text(job, ReportMode::Word).lines;
    step("Редактирование таблицы", 60);
  }
  step("Добавление архива параметров", 90);
  const std::vector<std::string> history = History(job, HistoryMode::Word);
  const DocxWriter doc = DocxReport::Build(settings, archive, history);
  ReportStatus st = doc.Save(FilePath(job, ".docx"), kWordErrorText);
  // The final step and end run whether or not Save succeeded, so a progress window is always
  // closed.
  step("", 100);
  if (progress.end) progress.end();
  return st;
}

ReportStatus ReportRun::ExportToExcel(const ReportJob& job, const ReportProgress& progress) {
  auto step = [&](const char* status, int percent) {
    if (progress.step) progress.step(status, percent);
  };
  if (progress.begin) progress.begin(kExcelCaption);
  step("Запись настроек", 0);
  const std::vector<std::string> settings =
      job.pr.PrintSettings ? job.settingsLines : std::vector<std::string>{};
  // Excel reports only the 0, 30 and 100 steps. Its sheets come from the Excel mode of the same
  // text builder.
  step("Запись архива", 30);
  const ReportTextResult text = Text(job, ReportMode::Excel);
  ReportStatus st = XlsxReport::Write(FilePath(job, ".xlsx"), settings, text.sheets);
  step("", 100);
  if (progress.end) progress.end();
  return st;
}

ReportStatus ReportRun::Output(const ReportJob& job, const ReportProgress& progress) {
  switch (job.pr.Target) {
    case ReportTarget::TextFile:
      return WriteTxt(job);
    case ReportTarget::Word:
      return ExportToWord(job, progress);
    case ReportTarget::Excel:
      return ExportToExcel(job, progress);
    case ReportTarget::Printer:
    case ReportTarget::Clipboard:
      break;
  }
  // Printer and Clipboard write nothing and return a default-constructed status.
  return {};
}

}  // namespace vorn

namespace vorn {}  // namespace vorn
