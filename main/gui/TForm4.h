#pragma once
// The report builder "Печать": channels, an archive period ("Архив") or a
// contract report ("Отчет"), and a destination (printer, ".txt", clipboard,
// ".docx", ".xlsx"). The rows come from the main window's grids, which the
// builder switches to each chosen channel, period tab and range.
#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/reports/ReportPrintLayout.h"
#include "main/reports/TPrData.h"
#include "main/session/ReportRun.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTextEdit;
class QWidget;

namespace vorn {

class DeviceSession;
class TForm5;
class TForm9;
class UserDialogs;

class TForm4 : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kNoDataText = "Нет данных";
  static constexpr const char* kPrintErrorText = "Ошибка печати: принтер не принял задание";

  // `main` must have its session (SetHost) already.
  TForm4(DeviceSession& session, TForm9* directories, TForm5* progress, QWidget* parent = nullptr);
  // What the main window shows that this window starts from: its year list
  // with the year chosen, and its status text.
  void SetMainView(std::function<QStringList()> years, std::function<int()> currentYear,
                   std::function<QString()> status);
  ~TForm4() override;

  TPrData PrData;

  // Asks for the printer; false cancels the print. Default: the print
  // dialog. Tests put a PDF file there.
  std::function<bool(QPrinter&)> PrintDialog;
  // The save dialog of "Выбрать файл" on a directory; empty when cancelled.
  std::function<QString(const QString& directory)> ChooseFile;

  // Shown modally.
  int Execute();

  // Paints pages on the printer in "Courier New" 7 pt; false when the
  // printer could not be opened.
  static bool PaintPages(QPrinter& printer, const std::vector<PrintPage>& pages);

  // Controls.
  QRadioButton* ArchiveModeButton() const { return archiveMode_; }
  QRadioButton* ReportModeButton() const { return reportMode_; }
  QComboBox* ArchiveTypeBox() const { return archiveType_; }
  QRadioButton* PeriodChoice() const { return periodChoice_; }
  QRadioButton* RangeChoice() const { return rangeChoice_; }
  QRadioButton* OtherChoice() const { return otherChoice_; }
  QRadioButton* CurrentMonthChoice() const { return currentMonth_; }
  QRadioButton* PreviousMonthChoice() const { return previousMonth_; }
  QRadioButton* WholeArchiveChoice() const { return wholeArchive_; }
  QComboBox* YearBox() const { return yearBox_; }
  QComboBox* MonthBox() const { return monthBox_; }
  QComboBox* DayBox() const { return dayBox_; }
  QDateEdit* FromPicker() const { return fromPicker_; }
  QDateEdit* ToPicker() const { return toPicker_; }
  QComboBox* ReportTypeBox() const { return reportType_; }
  QLineEdit* ContractHourEdit() const { return contractHour_; }
  QLabel* ContractDayLabel() const { return contractDayLabel_; }
  QComboBox* ContractDayBox() const { return contractDay_; }
  QComboBox* ContractMonthBox() const { return contractMonth_; }
  QComboBox* ContractYearBox() const { return contractYear_; }
  QLabel* FirstPeriodLabel() const { return firstLabel_; }
  QLabel* SecondPeriodLabel() const { return secondLabel_; }
  QWidget* ArchivePanel() const { return archivePanel_; }
  QWidget* ReportPanel() const { return reportPanel_; }
  QCheckBox* ChannelBox(int channel) const { return channels_[channel - 1]; }
  QComboBox* TargetBox() const { return target_; }
  QLineEdit* FileNameEdit() const { return fileName_; }
  QLineEdit* DirectoryDisplay() const { return directory_; }
  QPushButton* ChooseFileButton() const { return chooseFileButton_; }
  QPushButton* ChooseDirectoryButton() const { return chooseDirButton_; }
  QPushButton* DefaultDirectoryButton() const { return defaultDirButton_; }
  QCheckBox* PrintSettingsBox() const { return printSettings_; }
  QCheckBox* PrintParamArchiveBox() const { return printParams_; }
  QPushButton* OutputButton() const { return outputButton_; }
  QPushButton* ExitButton() const { return exitButton_; }
  QPushButton* PreviewButton() const { return previewButton_; }
  QGroupBox* SettingsGroup() const { return settingsGroup_; }
  QWidget* TextPanel() const { return textPanel_; }
  QTextEdit* TextArea() const { return text_; }
  QPushButton* CloseTextButton() const { return closeTextButton_; }
  QStatusBar* StatusBar() const { return statusBar_; }

  // Handlers
  void FormShow();
  void FormActivate();
  void ArchiveModeClick();   // "Архив"
  void ReportModeClick();    // "Отчет"
  void ArchiveTypeChange();  // "Тип архива:"
  void PeriodChoiceClick();  // "За период:", "Диапазон печати", "Другое" and its items
  void YearChange();             // "Год"
  void MonthChange();            // "Месяц"
  void DayChange();              // "Число"
  void PickerCloseUp();          // "С" or "По"
  void ReportTypeChange();       // "Тип отчета:"
  void ContractYearChange();     // report mode year
  void ContractMonthChange();    // report mode month
  void ContractDayChange();      // report mode day
  void BitBtn1Click();           // "Вывод"
  void PreviewClick();           // "Предпросмотр"
  void CloseTextClick();         // "Закрыть"
  void ExitClick();              // "Выход"
  void ChooseFileClick();        // "Выбрать файл"
  void ChooseDirectoryClick();   // "Выбрать директорию"
  void DefaultDirectoryClick();  // "Директория по умолчанию"

 protected:
  void showEvent(QShowEvent* e) override;
  void done(int result) override;

 private:
  void BuildWindow();
  QWidget* BuildArchivePanel();
  QWidget* BuildReportPanel();
  UserDialogs* Dialogs() const;
  TDateTime Now() const;
  void InitArchiveMode();
  void InitReportMode();
  void ShowArchiveSelectors();
  void ApplyArchiveSelectors();
  void ApplyPeriodChoice();
  bool ComputeContractPeriod();
  // Step 1 and 2 of an output for `target`; false when the period is bad.
  bool PrepareJob(const std::string& target, ReportJob& job);
  void Print(const ReportJob& job);
  void ShowRunMessages();
  void ShowText(const std::vector<std::string>& lines);
  void ShowDirectory();

  DeviceSession& session_;
  std::function<QStringList()> mainYears_;
  std::function<int()> mainYear_;
  std::function<QString()> mainStatus_;
  TForm9* directories_;
  TForm5* progress_;
  std::unique_ptr<ReportRun> run_;
  QString rememberedDir_;

  QGroupBox* settingsGroup_ = nullptr;
  QRadioButton* archiveMode_ = nullptr;
  QRadioButton* reportMode_ = nullptr;
  QWidget* archivePanel_ = nullptr;
  QWidget* reportPanel_ = nullptr;
  QComboBox* archiveType_ = nullptr;
  QButtonGroup* periodGroup_ = nullptr;
  QButtonGroup* otherGroup_ = nullptr;
  QRadioButton* periodChoice_ = nullptr;
  QRadioButton* rangeChoice_ = nullptr;
  QRadioButton* otherChoice_ = nullptr;
  QRadioButton* currentMonth_ = nullptr;
  QRadioButton* previousMonth_ = nullptr;
  QRadioButton* wholeArchive_ = nullptr;
  QLabel* yearLabel_ = nullptr;
  QLabel* monthLabel_ = nullptr;
  QLabel* dayLabel_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QComboBox* monthBox_ = nullptr;
  QComboBox* dayBox_ = nullptr;
  QDateEdit* fromPicker_ = nullptr;
  QDateEdit* toPicker_ = nullptr;
  QComboBox* reportType_ = nullptr;
  QLineEdit* contractHour_ = nullptr;
  QLabel* contractDayLabel_ = nullptr;
  QComboBox* contractDay_ = nullptr;
  QComboBox* contractMonth_ = nullptr;
  QComboBox* contractYear_ = nullptr;
  QLabel* firstLabel_ = nullptr;
  QLabel* secondLabel_ = nullptr;
  std::array<QCheckBox*, 4> channels_{};
  QComboBox* target_ = nullptr;
  QLineEdit* fileName_ = nullptr;
  QLineEdit* directory_ = nullptr;
  QPushButton* chooseFileButton_ = nullptr;
  QPushButton* chooseDirButton_ = nullptr;
  QPushButton* defaultDirButton_ = nullptr;
  QCheckBox* printSettings_ = nullptr;
  QCheckBox* printParams_ = nullptr;
  QPushButton* outputButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QWidget* textPanel_ = nullptr;
  QTextEdit* text_ = nullptr;
  QPushButton* closeTextButton_ = nullptr;
  QStatusBar* statusBar_ = nullptr;
};

}  // namespace vorn
