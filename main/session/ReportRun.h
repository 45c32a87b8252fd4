#pragma once
// The archive report workflow, once for the report window and the console:
// the text of the chosen channels with the intervention history, and the
// ".txt", ".docx" and ".xlsx" files with their progress steps. The window
// prints and fills the clipboard from the same text.
//
//   ReportRun run(ini, current, session.Snapshot());
//   ReportJob job; job.pr.ChannelOn = {true}; job.pr.Target = ReportTarget::TextFile; ...
//   ReportStatus st = run.Output(job);
#include <functional>
#include <string>
#include <vector>

#include "main/archive/ArchiveView.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/reports/InterventionHistory.h"
#include "main/reports/ReportOutput.h"
#include "main/reports/ReportPrintLayout.h"
#include "main/reports/ReportText.h"
#include "main/reports/TPrData.h"
#include "main/shell/TIniRecord.h"

namespace vorn {

struct ReportJob {
  TPrData pr;
  bool reportMode = false;  // "Отчет"
  std::string typeText;     // text of the archive or report type chosen
  bool printParamArchive = true;
  std::string directory;  // where files go; ends with "/"
  TDateTime today = 0;
  // Settings description lines, put in front when pr.PrintSettings is set.
  std::vector<std::string> settingsLines;
  // The file to write instead of directory + file name + extension.
  std::string outputPath;
};

// Progress of the Word and Excel exports (caption, status text, percent).
struct ReportProgress {
  std::function<void(const std::string& caption)> begin;
  std::function<void(const std::string& status, int percent)> step;
  std::function<void()> end;
};

class ReportRun {
 public:
  static constexpr const char* kWordCaption = "Создание отчета в MS Word";
  static constexpr const char* kExcelCaption = "Создание отчета в MS Excel";
  static constexpr const char* kWordErrorText = "Ошибка записи документа Word";

  ReportRun(const TIniRecord& ini, const CurrentDevice& current, DeviceSnapshot& device);

  // The grid of a channel and period tab; by default the stored table. The
  // window passes its own, which also shows the grid in the main window.
  void SetGridSource(
      std::function<GridCells(int, ArchivePeriod, bool, TDateTime, TDateTime)> source) {
    grid_ = std::move(source);
  }
  GridCells StoredGrid(int channel, ArchivePeriod kind, bool shortPrefix, TDateTime begin,
                       TDateTime end);
  // What StoredGrid reads, for a caller that streams the rows itself.
  ArchiveViewRequest StoredRequest(int channel, ArchivePeriod kind, bool shortPrefix,
                                   TDateTime begin, TDateTime end) const;

  // Period labels of the contract report, from the image's contract hour.
  int ContractHour() const;
  std::string FirstLabel(const ReportJob& job) const;
  std::string SecondLabel(const ReportJob& job) const;

  ReportTextResult Text(const ReportJob& job, ReportMode mode);
  std::vector<std::string> History(const ReportJob& job, HistoryMode mode);
  // The text form with the history: printer, ".txt", clipboard, preview.
  std::vector<std::string> FullText(const ReportJob& job);

  // Page header fields of a printed report from the settings image.
  PrintHeaderFields PrintHeader(TDateTime now) const;
  // The printed pages of the text form.
  std::vector<PrintPage> PrintPages(const ReportJob& job, TDateTime now);

  std::string FilePath(const ReportJob& job, const std::string& extension) const;
  ReportStatus WriteTxt(const ReportJob& job);
  ReportStatus ExportToWord(const ReportJob& job, const ReportProgress& progress = {});
  ReportStatus ExportToExcel(const ReportJob& job, const ReportProgress& progress = {});
  // The text file, Word and Excel targets write their file; the others are the
  // window's and answer ok without doing anything.
  ReportStatus Output(const ReportJob& job, const ReportProgress& progress = {});

  // Texts for the message window gathered by the last run (a table that
  // could not be opened, a failed sensor list), each once.
  const std::vector<std::string>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }

 private:
  void Note(const std::string& text);
  ReportTextRequest Request(const ReportJob& job);

  const TIniRecord& ini_;
  const CurrentDevice& current_;
  DeviceSnapshot& device_;
  std::function<GridCells(int, ArchivePeriod, bool, TDateTime, TDateTime)> grid_;
  std::vector<std::string> messages_;
};

}  // namespace vorn
