#pragma once
// The two dialogs of the operations on many items: adding, replacing or clearing the tags or brands of the
// chosen items, and choosing one printer for the chosen stickers. Both are modal and not resizable.
#include <QDialog>
#include <QStringList>

#include "library/item_edits.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavorin {

class MultiCsvDialog : public QDialog {
  Q_OBJECT
 public:
  // title: "Add Tags" or "Add Brands"; existing: the values in use, offered for a click.
  MultiCsvDialog(QWidget* parent, const QString& title, std::size_t n, const QStringList& existing);
  CsvMode mode() const;
  // The box's text split at commas, trimmed, empty parts dropped, in typed order.
  QStringList values() const;
  QLineEdit* entry() const { return entry_; }
  QPushButton* apply_button() const { return apply_; }
  void set_mode(CsvMode mode);
  // A click on an existing value: the box's text without trailing commas and blanks, ", " and the value,
  // with leading commas and blanks removed.
  void add_existing(const QString& value);

 private:
  QLineEdit* entry_ = nullptr;
  QPushButton* apply_ = nullptr;
  QButtonGroup* modes_ = nullptr;
};

class ChangePrinterDialog : public QDialog {
  Q_OBJECT
 public:
  ChangePrinterDialog(QWidget* parent, std::size_t n, const QStringList& printers);
  QString printer() const;
  QComboBox* chooser() const { return chooser_; }
  QPushButton* apply_button() const { return apply_; }

 private:
  QComboBox* chooser_ = nullptr;
  QPushButton* apply_ = nullptr;
};

// "{n} item{s}" and "{n} sticker{s}".
QString count_of(std::size_t n, const QString& noun);

}  // namespace tavorin
