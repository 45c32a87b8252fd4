#pragma once
// The directory window: the user walks the folder tree, picks a directory,
// creates or removes folders. The report builder and the connection window
// show it modally and read ChosenDir when it returns 1.
#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vorn {

class TForm9 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kChosen = 1;     // "Выбрать"
  static constexpr int kCancelled = 2;  // "Отмена"

  // `programDir` is opened when the caller passes no directory.
  explicit TForm9(std::string programDir, QWidget* parent = nullptr);

  // The caller puts its current directory here before showing the window;
  // "Выбрать" replaces it with the directory shown + "/".
  std::string ChosenDir;

  // Shows the window modally on ChosenDir: kChosen or kCancelled.
  int Execute();

  // The directory the list shows (absolute, without a trailing "/").
  QString Directory() const { return dir_; }
  // Opens a directory in the list; one that does not exist opens its
  // nearest existing parent.
  void OpenDirectory(const QString& path);

  QListWidget* DirList() const { return list_; }
  QLineEdit* NameEdit() const { return nameEdit_; }
  QPushButton* SelectButton() const { return selectButton_; }
  QPushButton* DeleteButton() const { return deleteButton_; }
  QPushButton* AddButton() const { return addButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

  // Handlers
  void FormShow();
  void SelectClick();      // "Выбрать"
  void DeleteClick();      // "Удалить"
  void AddClick();         // "Добавить"
  void CancelClick();      // "Отмена"
  void DirListDblClick();  // opens the entry under the cursor

  // A folder name "Добавить" accepts: not empty, no "/" or "\".
  static bool IsFolderName(const QString& name);

 private:
  void Refresh();

  std::string programDir_;
  QString dir_;
  QLabel* dirLabel_;
  QListWidget* list_;
  QLineEdit* nameEdit_;
  QPushButton* selectButton_;
  QPushButton* deleteButton_;
  QPushButton* addButton_;
  QPushButton* cancelButton_;
};

}  // namespace vorn
